// The window frontend: the host's keys as the program reads them, the
// picture's geometry and scaling, the cursor blink, and the host itself on
// SDL's windowless video driver. The sound device's own tests are in
// audio_output_test.cpp.
#include "frontends/window/window_host.h"

#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontends/window/window_keys.h"
#include "frontends/window/window_notice.h"
#include "frontends/window/window_surface.h"
#include "loop/main_loop.h"
#include "machine/keys.h"
#include "machine/render.h"
#include "program/program.h"
#include "recording_host.h"
#include "screens/game/game_screen.h"
#include "screens/game/wheel.h"
#include "scripted_run.h"

namespace spin {
namespace {

using namespace std::string_literals;
using testing::TempDir;

// The keyboard as the program keeps it while it runs: Caps Lock forced on,
// the viewer's trap keys defined (grey block 0xC0, keypad 0x40).
Keyboard ProgramKeyboard(bool trapsOn) {
  Keyboard kb;
  kb.shiftState = shiftbit::kCapsLock;
  const struct {
    int event;
    uint8_t pattern, scan;
  } traps[] = {{15, 0xC0, 0x48}, {16, 0xC0, 0x50}, {17, 0xC0, 0x49}, {18, 0xC0, 0x51},
               {19, 0x40, 0x49}, {20, 0x40, 0x51}, {21, 0xC0, 0x47}, {22, 0x40, 0x47},
               {23, 0xC0, 0x4F}, {24, 0x40, 0x4F}};
  for (const auto& t : traps) kb.DefineTrap(t.event, t.pattern, t.scan);
  if (trapsOn) {
    for (int ev = 1; ev <= 24; ++ev) {
      kb.traps[ev].attached = true;  // each with a handler, as the program attaches them
      kb.SetTrapState(ev, TrapState::On);
    }
  }
  return kb;
}

// What the program reads for a key with every trap off, and which event it
// fires with every trap on.
struct Outcome {
  std::string reads;
  int fires = 0;
};
Outcome ProgramSees(const PhysicalKey& key) {
  Outcome o;
  Keyboard off = ProgramKeyboard(false);
  off.Press(key);
  if (!off.buffer.empty()) o.reads = off.buffer.front();
  Keyboard on = ProgramKeyboard(true);
  on.Press(key);
  for (int ev = 1; ev <= kTrapCount; ++ev)
    if (on.traps[ev].pending) o.fires = ev;
  return o;
}

TEST(WindowKeys, KeyDownsReachTheProgramAsPcKeys) {
  constexpr uint16_t kNone = KMOD_NONE, kShift = KMOD_LSHIFT, kNum = KMOD_NUM;
  struct Case {
    SDL_Scancode code;
    uint16_t mod;
    std::string reads;  // with the traps off
    int fires;          // with the traps on
  } cases[] = {
      {SDL_SCANCODE_RETURN, kNone, "\r", 0},
      {SDL_SCANCODE_KP_ENTER, kNone, "\r", 0},
      {SDL_SCANCODE_ESCAPE, kNone, "\x1b", 0},
      {SDL_SCANCODE_BACKSPACE, kNone, "\b", 0},
      {SDL_SCANCODE_TAB, kNone, "\t", 0},
      {SDL_SCANCODE_TAB, kShift, "\0\x0F"s, 0},  // back-tab
      {SDL_SCANCODE_F1, kNone, "\0;"s, 1},
      {SDL_SCANCODE_F1, kShift, "\0;"s, 1},  // F-key events fire whatever the shift state
      {SDL_SCANCODE_F6, kNone, "\0@"s, 6},
      {SDL_SCANCODE_F10, kNone, "\0D"s, 10},
      // The grey block fires the viewer's 0xC0 traps, never the keypad's events.
      {SDL_SCANCODE_UP, kNone, "\0H"s, 15},
      {SDL_SCANCODE_DOWN, kNone, "\0P"s, 16},
      {SDL_SCANCODE_PAGEUP, kNone, "\0I"s, 17},
      {SDL_SCANCODE_PAGEDOWN, kNone, "\0Q"s, 18},
      {SDL_SCANCODE_HOME, kNone, "\0G"s, 21},
      {SDL_SCANCODE_END, kNone, "\0O"s, 23},
      {SDL_SCANCODE_LEFT, kNone, "\0K"s, 0},
      {SDL_SCANCODE_RIGHT, kNone, "\0M"s, 0},
      {SDL_SCANCODE_INSERT, kNone, "\0R"s, 0},
      {SDL_SCANCODE_DELETE, kNone, "\0S"s, 0},
      // The keypad with the host's Num Lock off: cursor keys, events 11-14
      // and the 0x40 traps.
      {SDL_SCANCODE_KP_8, kNone, "\0H"s, 11},
      {SDL_SCANCODE_KP_4, kNone, "\0K"s, 12},
      {SDL_SCANCODE_KP_6, kNone, "\0M"s, 13},
      {SDL_SCANCODE_KP_2, kNone, "\0P"s, 14},
      {SDL_SCANCODE_KP_9, kNone, "\0I"s, 19},
      {SDL_SCANCODE_KP_3, kNone, "\0Q"s, 20},
      {SDL_SCANCODE_KP_7, kNone, "\0G"s, 22},
      {SDL_SCANCODE_KP_1, kNone, "\0O"s, 24},
      {SDL_SCANCODE_KP_0, kNone, "\0R"s, 0},
      {SDL_SCANCODE_KP_PERIOD, kNone, "\0S"s, 0},
      {SDL_SCANCODE_KP_8, kShift, "8", 0},  // Shift types the digit
      // The host's Num Lock on: the keypad types digits and fires nothing;
      // Shift gives the cursor key back.
      {SDL_SCANCODE_KP_8, kNum, "8", 0},
      {SDL_SCANCODE_KP_9, kNum, "9", 0},
      {SDL_SCANCODE_KP_7, kNum, "7", 0},
      {SDL_SCANCODE_KP_0, kNum, "0", 0},
      {SDL_SCANCODE_KP_PERIOD, kNum, ".", 0},
      {SDL_SCANCODE_KP_8, kNum | kShift, "\0H"s, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.code) + " mod "s + std::to_string(c.mod));
    KeyDownResult r = KeyFromKeyDown(c.code, c.mod);
    ASSERT_EQ(r.action, KeyDownAction::Key);
    Outcome o = ProgramSees(r.key);
    EXPECT_EQ(o.reads, c.reads);
    EXPECT_EQ(o.fires, c.fires);
  }
}

TEST(WindowKeys, KeyDownsThatAreNotKeysOfTheirOwn) {
  // Printable keys come from the text events; Alt+Enter is the window's own.
  struct Case {
    SDL_Scancode code;
    uint16_t mod;
    KeyDownAction action;
  } cases[] = {
      {SDL_SCANCODE_A, KMOD_NONE, KeyDownAction::None},
      {SDL_SCANCODE_1, KMOD_LSHIFT, KeyDownAction::None},
      {SDL_SCANCODE_SPACE, KMOD_NONE, KeyDownAction::None},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KeyDownAction::None},
      {SDL_SCANCODE_F11, KMOD_NONE, KeyDownAction::None},
      {SDL_SCANCODE_RETURN, KMOD_LALT, KeyDownAction::ToggleFullscreen},
      {SDL_SCANCODE_RETURN, KMOD_RALT, KeyDownAction::ToggleFullscreen},
      {SDL_SCANCODE_KP_ENTER, KMOD_LALT, KeyDownAction::ToggleFullscreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.code));
    EXPECT_EQ(KeyFromKeyDown(c.code, c.mod).action, c.action);
  }
  EXPECT_TRUE(KeyFromKeyDown(SDL_SCANCODE_KP_5, KMOD_NUM).keypad);
  EXPECT_FALSE(KeyFromKeyDown(SDL_SCANCODE_UP, KMOD_NONE).keypad);
}

TEST(WindowKeys, TypedCharactersFollowOurCapsLockAndTheLayout) {
  struct Case {
    char32_t ch;
    bool shift;
    std::optional<std::string> reads;
  } cases[] = {
      {U'a', false, "A"},  // Caps Lock is forced on
      {U'A', false, "A"},  // the host's Caps Lock makes no difference
      {U'a', true, "a"},   // Shift gives the small letter
      {U'A', true, "a"},   // whichever way the host typed it
      {U'z', false, "Z"},
      {U'1', false, "1"},
      {U'!', true, "!"},
      {U' ', false, " "},
      {U',', false, ","},
      {U'"', true, "\""},
      {U'~', true, "~"},
      {U'<', true, "<"},
      {U'\u00e9', false, "\x82"},        // é, as a French keyboard types it
      {U'\u00a3', true, "\x9c"},         // £
      {U'\u00c7', true, "\x80"},         // Ç
      {U'\u20ac', false, std::nullopt},  // €: not in code page 437
      {U'\u0007', false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.ch));
    std::optional<PhysicalKey> key = KeyForTyped(c.ch, c.shift);
    ASSERT_EQ(key.has_value(), c.reads.has_value());
    if (key) {
      EXPECT_EQ(ProgramSees(*key).reads, *c.reads);
    }
  }
}

TEST(WindowGeometry, PictureFillsTheAreaAtFourThreeOrAWholeMultipleNearlyAsLarge) {
  struct Case {
    int areaW, areaH;
    Viewport v;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {2560, 1440, {320, 0, 1920, 1440}},
      {800, 480, {80, 0, 640, 480}},
      // A whole multiple within a sixteenth of filling the area.
      {1300, 1000, {10, 20, 1280, 960}},
      {1920, 1020, {320, 30, 1280, 960}},  // a window as large as the desktop allows
      // No whole multiple comes near: the 4:3 picture that fills the area.
      {1366, 768, {171, 0, 1024, 768}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {3840, 2160, {480, 0, 2880, 2160}},
      {1279, 959, {0, 0, 1278, 959}},  // one pixel short of 2x
      {1000, 1000, {0, 125, 1000, 750}},
      // Smaller than 640 x 480: shrunk to fit at 4:3.
      {320, 240, {0, 0, 320, 240}},
      {400, 240, {40, 0, 320, 240}},
      {320, 400, {0, 80, 320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.areaW) + "x" + std::to_string(c.areaH));
    Viewport v = FitScreen(c.areaW, c.areaH);
    EXPECT_EQ(v, c.v) << v.x << "," << v.y << " " << v.w << "x" << v.h;
  }
}

TEST(WindowGeometry, AWindowOpensAsLargeAsFitsTheDesktopAndNoLarger) {
  struct Case {
    int requested, w, h;
    WindowSize size;
    bool clamped;
  } cases[] = {
      // The largest 4:3 size, on a desktop whose whole multiples leave much unused.
      {0, 1366, 704, {938, 704}, false},
      {0, 1024, 704, {938, 704}, false},
      {0, 3840, 2096, {2794, 2096}, false},
      // A whole multiple nearly as large: every pixel exact.
      {0, 1920, 1016, {1280, 960}, false},
      {0, 1280, 960, {1280, 960}, false},
      // Smaller than the picture: shrunk, but not below a quarter of it.
      {0, 600, 400, {533, 400}, false},
      {0, 200, 100, {320, 240}, false},
      // --scale: a whole multiple; one larger than the desktop gives way to
      // the size without --scale, never smaller than a multiple that fits.
      {2, 1920, 1016, {1280, 960}, false},
      {1, 3840, 2096, {640, 480}, false},
      {2, 1366, 704, {938, 704}, true},
      {3, 1920, 1016, {1280, 960}, true},
      {16, 3840, 2096, {2794, 2096}, true},
      {5, 600, 400, {533, 400}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " on " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    bool clamped = !c.clamped;
    const WindowSize size = OpeningSize(c.requested, c.w, c.h, &clamped);
    EXPECT_EQ(size, c.size) << size.w << "x" << size.h;
    EXPECT_EQ(clamped, c.clamped);
  }
}

TEST(CursorBlink, TogglesEverySixteenFramesOfSeventy) {
  const double p = 16.0 / 70.0;
  struct Case {
    double t;
    bool on;
  } cases[] = {{0, true},
               {p - 0.001, true},
               {p + 0.001, false},
               {2 * p - 0.001, false},
               {2 * p + 0.001, true},
               {10 * p + 0.01, true},
               {11 * p + 0.01, false}};
  for (const Case& c : cases) EXPECT_EQ(CursorBlinkOn(c.t), c.on) << c.t;
  for (double t : {0.0, 0.1, p - 1e-6, p, 1.0, 3.33, 100.0}) {
    const double next = NextBlinkChange(t);
    EXPECT_GT(next, t);
    EXPECT_LE(next, t + p + 1e-9);
    EXPECT_NE(CursorBlinkOn(next - 1e-6), CursorBlinkOn(next + 1e-6)) << t;
  }
}

Screen TextScreenWithCursor(int row, int col) {
  Screen s;
  for (int i = 0; i < kTextRows * kColumns; ++i) {
    s.cells[i].ch = static_cast<uint8_t>('A' + i % 26);
    s.cells[i].fg = static_cast<uint8_t>(i % 16);
    s.cells[i].bg = static_cast<uint8_t>(i % 8);
  }
  s.cursorRow = row;
  s.cursorCol = col;
  s.cursorVisible = true;
  return s;
}

TEST(CursorBlink, TheCursorsCellLooksAsInAFullRender) {
  // A frontend that blinks the cursor by itself swaps the cell's two looks
  // in a picture drawn with the cursor off: each must be the cell of a full
  // render in that phase.
  for (auto [row, col] : {std::pair{1, 1}, {8, 34}, {25, 80}, {12, 81}}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
    const Screen s = TextScreenWithCursor(row, col);
    const std::optional<CursorLooks> looks = CursorLooksOf(s);
    ASSERT_TRUE(looks);
    const int c = std::min(col, kColumns);
    EXPECT_EQ(looks->cell, (PixelArea{(c - 1) * 8, (row - 1) * 16, c * 8, row * 16}));
    for (bool on : {true, false}) {
      const RgbImage full = RenderScreen(s, on);
      std::vector<uint8_t> cell;
      for (int y = looks->cell.y0; y < looks->cell.y1; ++y) {
        const auto line =
            full.rgb.begin() + (static_cast<ptrdiff_t>(y) * full.width + looks->cell.x0) * 3;
        cell.insert(cell.end(), line, line + 8 * 3);
      }
      EXPECT_EQ(on ? looks->on : looks->off, cell) << (on ? "on" : "off");
    }
  }
  Screen hidden = TextScreenWithCursor(3, 3);
  hidden.cursorVisible = false;
  EXPECT_FALSE(CursorLooksOf(hidden));
  Screen graphics = TextScreenWithCursor(3, 3);
  graphics.mode = ScreenMode::Graphics;
  EXPECT_FALSE(CursorLooksOf(graphics));
}

// A surface of the given size and pixel format, filled with `fill`.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
SurfacePtr MakeSurface(int w, int h, Uint32 format, uint32_t fill) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
  SDL_FillRect(s.get(), nullptr, fill);
  return s;
}
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb PixelAt(SDL_Surface* s, int x, int y) {
  uint32_t p = static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
  Uint8 r, g, b;
  SDL_GetRGB(p, s->format, &r, &g, &b);
  return {r, g, b};
}
RgbImage Image(int w, int h, Rgb (*color)(int x, int y)) {
  RgbImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c = color(x, y);
      uint8_t* p = &img.rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
    }
  return img;
}

TEST(WindowScaling, WholeMultiplesStaySharpAndBarsStayBlack) {
  // Every pixel of the graphics mode distinct enough to be found again.
  RgbImage img = Image(kPixelWidth, kPixelHeight, [](int x, int y) {
    return Rgb{x & 0xFF, y & 0xFF, (x >> 8) * 16 + (y >> 8)};
  });
  for (Uint32 format :
       {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGRA8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SurfacePtr s = MakeSurface(1300, 1000, format, 0);
    const Viewport v = FitScreen(1300, 1000);
    ScaleInto(img, v, SurfaceTarget(s.get()), PixelRect{0, 0, 1300, 1000});
    int wrong = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        Rgb want{0, 0, 0};
        if (x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h) {
          int sx = (x - v.x) / 2, sy = (y - v.y) / 2;
          want = Rgb{sx & 0xFF, sy & 0xFF, (sx >> 8) * 16 + (sy >> 8)};
        }
        if (!(PixelAt(s.get(), x, y) == want) && ++wrong < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(WindowScaling, TextRowsAreSpreadEvenlyOverTheFourThreePicture) {
  // 400 rows onto 480: every target row takes the image rows under it by
  // their share, so no row is doubled and the picture keeps its brightness.
  RgbImage img = Image(kPixelWidth, 400, [](int x, int y) {
    return y % 2 ? Rgb{250, 250, 250} : Rgb{0, 0, 0};
  });
  SurfacePtr s = MakeSurface(640, 480, SDL_PIXELFORMAT_RGB888, 0);
  ScaleInto(img, FitScreen(640, 480), SurfaceTarget(s.get()), PixelRect{0, 0, 640, 480});
  // A target row is 5/6 of an image row: row 0 lies inside image row 0 (black);
  // row 1 takes 1/5 of it and 4/5 of image row 1 (white); row 2 2/5 of image
  // row 1 and 3/5 of row 2; and so on until row 6 starts on image row 5.
  struct Case {
    int y, level;
  } cases[] = {{0, 0}, {1, 200}, {2, 100}, {3, 100}, {4, 200}, {5, 0}, {6, 250}, {479, 250}};
  for (const Case& c : cases) EXPECT_EQ(PixelAt(s.get(), 3, c.y).r, c.level) << "row " << c.y;
  long sum = 0;
  for (int y = 0; y < 480; ++y) sum += PixelAt(s.get(), 0, y).g;
  EXPECT_NEAR(sum, 125 * 480, 480);  // half the rows white, as in the image
}

TEST(WindowScaling, AFilledPictureKeepsSharpEdgesAndEveryPixelItsWeight) {
  // Every third image column (or row) lit, enlarged by 1.6 and by 2.25 (a
  // 1366 x 768 laptop, a 1080p desktop, both fullscreen). A target pixel
  // inside one image pixel is an exact copy of it, one across an edge lies
  // between the two, and each lit image pixel gives the same light however
  // its edges fall: none is drawn one target pixel wide and another two.
  for (const Viewport& v : {Viewport{171, 0, 1024, 768}, Viewport{240, 0, 1440, 1080}}) {
    SCOPED_TRACE(std::to_string(v.w) + "x" + std::to_string(v.h));
    const int areaW = v.w + 2 * v.x, areaH = v.h + 2 * v.y;
    for (bool across : {true, false}) {
      SCOPED_TRACE(across ? "columns" : "rows");
      RgbImage img = across ? Image(kPixelWidth, kPixelHeight,
                                    [](int x, int) {
                                      return Rgb{x % 3 ? 0 : 240, 0, 0};
                                    })
                            : Image(kPixelWidth, kPixelHeight, [](int, int y) {
                                return Rgb{y % 3 ? 0 : 240, 0, 0};
                              });
      SurfacePtr s = MakeSurface(areaW, areaH, SDL_PIXELFORMAT_RGB888, 0x00FFFFFF);
      ScaleInto(img, v, SurfaceTarget(s.get()), PixelRect{0, 0, areaW, areaH});
      const int size = across ? v.w : v.h, imageSize = across ? kPixelWidth : kPixelHeight;
      std::vector<int> level(size);
      for (int t = 0; t < size; ++t)
        level[t] = across ? PixelAt(s.get(), v.x + t, v.y + v.h / 2).r
                          : PixelAt(s.get(), v.x + v.w / 2, v.y + t).r;
      int wrong = 0;
      for (int t = 0; t < size; ++t) {
        // The image pixels under target pixel t: [t, t + 1) * imageSize / size.
        const int first = t * imageSize / size;
        const int last = ((t + 1) * imageSize - 1) / size;
        const int a = first % 3 ? 0 : 240, b = last % 3 ? 0 : 240;
        if (first == last ? level[t] != a : level[t] < std::min(a, b) || level[t] > std::max(a, b))
          ++wrong;
      }
      EXPECT_EQ(wrong, 0);
      int uneven = 0;
      for (int i = 0; i < imageSize; i += 3) {
        // The target pixels that image pixel i reaches into.
        const int from = i * size / imageSize, to = ((i + 1) * size - 1) / imageSize;
        int light = 0;
        for (int t = from; t <= to; ++t) light += level[t];
        if (std::abs(light - 240 * size / imageSize) > 2) ++uneven;
      }
      EXPECT_EQ(uneven, 0);
      // Nothing is drawn beside the picture.
      EXPECT_EQ(PixelAt(s.get(), v.x - 1, areaH / 2), (Rgb{255, 255, 255}));
      EXPECT_EQ(PixelAt(s.get(), v.x + v.w, areaH / 2), (Rgb{255, 255, 255}));
    }
  }
}

TEST(WindowScaling, APictureDrawnInPiecesIsThePictureDrawnWhole) {
  // The cursor's blink redraws a few pixels: they must come out as a whole
  // drawing would have them, at any size.
  RgbImage img = Image(kPixelWidth, 400, [](int x, int y) {
    return Rgb{x * 7 % 256, y * 13 % 256, (x ^ y) % 256};
  });
  for (auto [w, h] : {std::pair{640, 480}, {1366, 768}, {1300, 1000}, {500, 300}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Viewport v = FitScreen(w, h);
    SurfacePtr whole = MakeSurface(w, h, SDL_PIXELFORMAT_RGB888, 0);
    SurfacePtr pieces = MakeSurface(w, h, SDL_PIXELFORMAT_RGB888, 0);
    ScaleInto(img, v, SurfaceTarget(whole.get()), PixelRect{0, 0, w, h});
    for (int y = 0; y < h; y += 37)
      for (int x = 0; x < w; x += 53)
        ScaleInto(img, v, SurfaceTarget(pieces.get()), PixelRect{x, y, 53, 37});
    EXPECT_EQ(std::memcmp(whole->pixels, pieces->pixels, static_cast<size_t>(whole->pitch) * h), 0);
  }
}

TEST(WindowScaling, OnlyTheGivenRegionIsDrawn) {
  RgbImage img = Image(kPixelWidth, kPixelHeight, [](int, int) { return Rgb{10, 20, 30}; });
  SurfacePtr s = MakeSurface(640, 480, SDL_PIXELFORMAT_RGB888, 0x00FFFFFF);
  ScaleInto(img, FitScreen(640, 480), SurfaceTarget(s.get()), PixelRect{100, 50, 8, 16});
  int drawn = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = x >= 100 && x < 108 && y >= 50 && y < 66;
      EXPECT_EQ(PixelAt(s.get(), x, y) == (Rgb{10, 20, 30}), inside) << x << "," << y;
      drawn += inside;
    }
  EXPECT_EQ(drawn, 128);
}

// A window kept up to date a piece at a time (a palette step redraws only
// the pixels it recolours; whole multiples are drawn from the colour indices,
// other sizes from the RGB with taps kept from one frame to the next) shows
// what drawing the whole screen afresh would.
TEST(WindowScaling, AWindowKeptUpToDateIsTheScreenDrawnAfresh) {
  for (auto [w, h] : {std::pair{640, 480}, {1300, 1000}, {1366, 768}, {1920, 1080}, {500, 300}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    testing::RecordedProgram rp;
    Program& p = rp.p;
    PrepareGameScreen(p);
    const Viewport v = FitScreen(w, h);
    ShownPicture picture;
    PictureScaler scaler;
    SurfacePtr kept = MakeSurface(w, h, SDL_PIXELFORMAT_RGB888, 0);
    struct Change {
      const char* what;
      std::function<void()> make;
      bool wheelOnly;  // redraws no more than the wheel's box
    };
    const Change changes[] = {
        {"the game screen", [] {}, false},
        {"palette step 2", [&] { ApplyPaletteFrame(p, 2); }, true},
        {"palette step 3 and the hub's value",
         [&] {
           ApplyPaletteFrame(p, 3);
           p.con.Locate(14, 36);
           p.con.Print(HubText(650));
         },
         true},
        {"a pixel of a wheel colour outside the wheel", [&] { p.gfx.Pset(5, 470, 4); }, false},
        {"palette step 4", [&] { ApplyPaletteFrame(p, 4); }, false},
        {"the pixel drawn over", [&] { p.gfx.Pset(5, 470, 0); }, false},
        {"palette step 5", [&] { ApplyPaletteFrame(p, 5); }, true},
        // More blends of colours than a blended size numbers: drawn as well.
        {"noise over the whole screen",
         [&] {
           uint32_t seed = 12345;
           for (int y = 0; y < kPixelHeight; ++y)
             for (int x = 0; x < kPixelWidth; ++x) {
               seed = seed * 1103515245u + 12345u;
               p.gfx.Pset(x, y, static_cast<int>(seed >> 16 & 15));
             }
         },
         false},
        {"palette step 1 over the noise", [&] { ApplyPaletteFrame(p, 1); }, false},
        {"the standard palette", [&] { p.gfx.ResetPalette(); }, false},
        {"the text mode", [&] { p.con.SetScreenMode(ScreenMode::Text); }, false},
        {"a text", [&] { p.con.PrintAt(5, 10, "HELLO"); }, false},
        {"a text palette change",
         [&] {
           std::array<PackedColor, 16> colors = Palette::Standard().colors;
           colors[7] = PackColor(10, 20, 30);
           p.gfx.ApplyPalette(colors);
         },
         false},
        {"the cursor", [&] { p.con.ShowCursor(true); }, false},
    };
    for (const Change& change : changes) {
      SCOPED_TRACE(change.what);
      change.make();
      const Screen& screen = p.machine.screen;
      for (bool cursorOn : {true, false}) {
        if (screen.mode == ScreenMode::Graphics && cursorOn) continue;  // no cursor shows
        std::optional<PixelArea> area = picture.Update(screen, cursorOn);
        if (area) {
          scaler.Draw(picture, v, SurfaceTarget(kept.get()),
                      WindowRegion(*area, v, picture.height()));
          if (change.wheelOnly) {
            EXPECT_LE(area->x1 - area->x0, 300);
            EXPECT_LE(area->y1 - area->y0, 300);
          }
        }
        SurfacePtr afresh = MakeSurface(w, h, SDL_PIXELFORMAT_RGB888, 0);
        ScaleInto(RenderScreen(screen, cursorOn), v, SurfaceTarget(afresh.get()),
                  PixelRect{0, 0, w, h});
        ASSERT_EQ(std::memcmp(kept->pixels, afresh->pixels, static_cast<size_t>(kept->pitch) * h),
                  0);
      }
    }
  }
}

// The host on SDL's windowless video driver, without a sound device.
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    host_ = WindowHost::Open(WindowOptions{1, false, true}, &error);
    ASSERT_TRUE(host_) << error;
  }
  void TearDown() override {
    host_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  static void PushKeyDown(SDL_Scancode code, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  static void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  static double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static double Cpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  }

  std::unique_ptr<WindowHost> host_;
  Machine machine_;
};

TEST_F(WindowHostTest, DrawsOnlyWhenTheScreenChanges) {
  machine_.screen.cursorVisible = false;
  host_->Present(machine_);
  host_->Present(machine_);
  EXPECT_EQ(host_->FramesDrawn(), 1u);
  // Marked changed, but every cell as it was: no new picture.
  ++machine_.screen.version;
  host_->Present(machine_);
  EXPECT_EQ(host_->FramesDrawn(), 1u);
  machine_.screen.Cell(3, 3).ch = 'X';
  machine_.screen.marks.Mark(16, 32, 24, 48);  // as every writer of the screen marks it
  ++machine_.screen.version;
  host_->Present(machine_);
  host_->Present(machine_);
  EXPECT_EQ(host_->FramesDrawn(), 2u);
}

TEST_F(WindowHostTest, KeysArriveAsTheProgramReadsThem) {
  machine_.keyboard.shiftState = shiftbit::kCapsLock;
  // A letter: the key-down, then the text it typed.
  PushKeyDown(SDL_SCANCODE_Y, KMOD_NONE);
  PushText("y");
  // Shift held: the small letter, whatever the text event says.
  PushKeyDown(SDL_SCANCODE_B, KMOD_LSHIFT);
  PushText("B");
  PushKeyDown(SDL_SCANCODE_F1, KMOD_NONE);
  // A keypad digit under the host's Num Lock comes once, not again as text.
  PushKeyDown(SDL_SCANCODE_KP_9, KMOD_NUM);
  PushText("9");
  // Alt+Enter is the window's: no key for the program.
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_NONE);
  host_->BeforeKeyRead(machine_);
  std::vector<std::string> got(machine_.keyboard.buffer.begin(), machine_.keyboard.buffer.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Y", "b", "\0;"s, "9", "\r"}));
  EXPECT_TRUE(host_->Fullscreen());
}

TEST_F(WindowHostTest, AKeyEndsAWaitEarly) {
  PushKeyDown(SDL_SCANCODE_ESCAPE, KMOD_NONE);
  const double start = host_->Elapsed();
  host_->WaitUntil(machine_, start + 5, true);
  EXPECT_LT(host_->Elapsed() - start, 1.0);
  EXPECT_EQ(machine_.keyboard.buffer.size(), 1u);
}

TEST_F(WindowHostTest, WaitingSleepsAndTheCursorBlinks) {
  machine_.screen.cursorVisible = true;
  host_->Present(machine_);
  const uint64_t frames = host_->FramesDrawn();
  const double wall0 = Wall(), cpu0 = Cpu();
  const double until = host_->Elapsed() + 1.0;
  host_->WaitUntil(machine_, until, false);
  const double wall = Wall() - wall0, cpu = Cpu() - cpu0;
  EXPECT_GE(host_->Elapsed(), until);
  EXPECT_LT(wall, 1.5);
  // Four blinks in a second; no busy loop (which would take the whole second).
  EXPECT_GE(host_->FramesDrawn() - frames, 3u);
  EXPECT_LT(cpu, 0.3 * wall);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheRun) {
  PushQuit();
  try {
    host_->WaitUntil(machine_, host_->Elapsed() + 5, false);
    FAIL() << "the wait went on after the window was closed";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exitStatus, ExitStatus::Done);
  }
}

TEST_F(WindowHostTest, ClosingTheWindowOrCtrlQEndsTheProgramAtAnyScreen) {
  struct Case {
    const char* what;
    Phase from;
    void (*end)();
  } cases[] = {
      {"close at a title question", Phase::ProgramStart, PushQuit},
      {"Ctrl+Q at a title question", Phase::ProgramStart,
       [] { PushKeyDown(SDL_SCANCODE_Q, KMOD_LCTRL); }},
      {"Ctrl+Q at the editor's menu", Phase::RunEditor,
       [] { PushKeyDown(SDL_SCANCODE_Q, KMOD_RCTRL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Program program(*host_, dir.path());
    program.phase = c.from;
    c.end();
    EXPECT_EQ(spin::Run(program), ExitStatus::Done);
    EXPECT_FALSE(program.puzzles.IsOpen());
  }
}

TEST_F(WindowHostTest, CtrlQIsNoKeyOfTheProgramsAndAltGrQIsNoCtrlQ) {
  // Q alone and AltGr+Q (reported as Ctrl with Alt) stay keys to read.
  PushKeyDown(SDL_SCANCODE_Q, KMOD_NONE);
  PushText("q");
  PushKeyDown(SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT);
  host_->BeforeKeyRead(machine_);
  EXPECT_EQ(machine_.keyboard.buffer.size(), 1u);
  PushKeyDown(SDL_SCANCODE_Q, KMOD_LCTRL);
  EXPECT_THROW(host_->BeforeKeyRead(machine_), RunEnded);
}

TEST_F(WindowHostTest, AnEndingMessageStaysUntilAKey) {
  TempDir dir;
  Program program(*host_, dir.path());
  program.phase = Phase::GameStart;
  PushKeyDown(SDL_SCANCODE_ESCAPE, KMOD_NONE);  // cuts the set-up pause short
  ASSERT_EQ(spin::Run(program), ExitStatus::Failed);
  EXPECT_EQ(program.endMessage, "SPINWORD.DAT file not found to run this program.");
  // The key typed before the message does not take it away; the next one does.
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    PushKeyDown(SDL_SCANCODE_RETURN, KMOD_NONE);
  });
  const double wall0 = Wall(), cpu0 = Cpu();
  host_->WaitForKey(program.machine);
  const double wall = Wall() - wall0, cpu = Cpu() - cpu0;
  typist.join();
  EXPECT_GE(wall, 0.35);
  EXPECT_LT(cpu, 0.3 * wall);  // asleep while it waits
  // Closing the window ends the wait as well.
  PushQuit();
  host_->WaitForKey(program.machine);
}

TEST_F(WindowHostTest, ANoticeShowsAtThePicturesFootUntilItsTimeIsUp) {
  SDL_Surface* window = SDL_GetWindowSurface(host_->Window());
  ASSERT_TRUE(window);
  ASSERT_EQ(window->format->BytesPerPixel, 4);
  auto colour = [&](int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, static_cast<uint8_t*>(window->pixels) + y * window->pitch + x * 4, 4);
    uint8_t r, g, b;
    SDL_GetRGB(pixel, window->format, &r, &g, &b);
    return std::array<int, 3>{r, g, b};
  };
  const std::array<int, 3> black{0, 0, 0}, paper{0xAA, 0, 0};
  machine_.screen.cursorVisible = false;
  host_->ShowNotice("SPINWORD: cannot write the recording game.rec: the disk is full.", 0.4);
  host_->Present(machine_);
  // A line of text on red at the foot; the screen's own black above it. The
  // program's screen is as it was.
  const int foot = window->h - 2;
  EXPECT_EQ(colour(2, foot), paper);
  EXPECT_EQ(colour(2, window->h - 30), black);
  int ink = 0;
  for (int y = window->h - 24; y < window->h; ++y)
    for (int x = 0; x < 200; ++x) ink += colour(x, y)[1] > 0;
  EXPECT_GT(ink, 50);
  EXPECT_EQ(machine_.screen.Cell(25, 1).ch, ' ');
  // Gone when its time is up, with the picture back in its place.
  host_->WaitUntil(machine_, host_->Elapsed() + 0.6, false);
  EXPECT_FALSE(host_->NoticeShown());
  EXPECT_EQ(colour(2, foot), black);
}

TEST(WindowNotice, LongTextGoesOnOneLineAfterAnotherAt78Characters) {
  EXPECT_EQ(NoticePicture("short").height, 16 + 8);
  EXPECT_EQ(NoticePicture(std::string(70, 'a') + " " + std::string(10, 'b')).height, 2 * 16 + 8);
  EXPECT_EQ(NoticePicture(std::string(200, 'a')).height, 16 + 8);  // one word, cut
  EXPECT_EQ(NoticePicture("x").width, 640);
}

TEST(WindowOpen, WithoutADisplayTheHeadlessRunIsOffered) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}};
  for (Saved& s : saved) {
    if (const char* v = std::getenv(s.name)) s.value = v;
    unsetenv(s.name);
  }
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(WindowOptions{}, &error);
  for (const Saved& s : saved)
    if (s.value) setenv(s.name, s.value->c_str(), 1);
  EXPECT_FALSE(host);
  EXPECT_EQ(error, NoDisplayMessage());
  EXPECT_NE(error.find("--headless"), std::string::npos);
}

TEST(SoundDevice, ClosedWhileNothingSoundsAndOpenAgainForTheNextTone) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(WindowOptions{1, false, false}, &error);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_TRUE(host) << error;
  ASSERT_TRUE(host->SoundOn());
  Machine machine;
  // Nothing has sounded: a wait past the device's tail closes it.
  host->WaitUntil(machine, host->Elapsed() + kSoundIdleSeconds + 0.05, false);
  EXPECT_FALSE(host->SoundDeviceOpen());
  double now = host->Elapsed();
  host->PlayTone(ToneEvent{now, 1.0, 440});
  EXPECT_TRUE(host->SoundDeviceOpen());
  // Open while the tone and its way to the speaker last, closed after.
  host->WaitUntil(machine, now + 0.1, false);
  EXPECT_TRUE(host->SoundDeviceOpen());
  // Still open a moment after the tone has reached the speaker: the next
  // tune of a spin comes on the same device.
  host->WaitUntil(machine, now + 1.0 + kSoundTailSeconds + 0.05, false);
  EXPECT_TRUE(host->SoundDeviceOpen());
  host->WaitUntil(machine, now + 1.0 + kSoundIdleSeconds + 0.05, false);
  EXPECT_FALSE(host->SoundDeviceOpen());
  host->Click(host->Elapsed());
  EXPECT_TRUE(host->SoundDeviceOpen());
  // A wait with no deadline wakes to close it.
  now = host->Elapsed();
  SDL_AddTimer(
      static_cast<Uint32>((kSoundIdleSeconds + 0.35) * 1000),
      [](Uint32, void*) -> Uint32 {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        return 0;
      },
      nullptr);
  EXPECT_THROW(host->WaitUntil(machine, kForever, true), RunEnded);
  EXPECT_FALSE(host->SoundDeviceOpen());
}

}  // namespace
}  // namespace spin
