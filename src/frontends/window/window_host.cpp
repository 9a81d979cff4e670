#include "frontends/window/window_host.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "frontends/window/audio_output.h"
#include "machine/font.h"
#include "machine/keys.h"
#include "machine/time_of_day.h"

namespace spin {

namespace {

// Room left on the desktop for the window's title bar when the scale is chosen.
constexpr int kTitleBarAllowance = 64;

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// SDL itself: started by the first window, stopped after the last object.
struct SdlVideo {
  bool started = false;
  ~SdlVideo() {
    if (started) SDL_Quit();
  }
};

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// The host's keys that type no printable character, by the PC key's name.
struct SdlKey {
  SDL_Scancode code;
  std::string_view name;
};
constexpr SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_ESCAPE, "Esc"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_INSERT, "Ins"},
    {SDL_SCANCODE_DELETE, "Del"},
    {SDL_SCANCODE_KP_8, "KP_Up"},
    {SDL_SCANCODE_KP_2, "KP_Down"},
    {SDL_SCANCODE_KP_4, "KP_Left"},
    {SDL_SCANCODE_KP_6, "KP_Right"},
    {SDL_SCANCODE_KP_9, "KP_PgUp"},
    {SDL_SCANCODE_KP_3, "KP_PgDn"},
    {SDL_SCANCODE_KP_7, "KP_Home"},
    {SDL_SCANCODE_KP_1, "KP_End"},
    {SDL_SCANCODE_KP_5, "KP_5"},
    {SDL_SCANCODE_KP_0, "KP_Ins"},
    {SDL_SCANCODE_KP_PERIOD, "KP_Del"},
    {SDL_SCANCODE_KP_ENTER, "KP_Enter"},
};
static_assert([] {
  for (const SdlKey& k : kSdlKeys)
    if (NamedKeyIndex(k.name) < 0) return false;
  return true;
}());

// Decodes UTF-8 text into code points; a malformed byte stands for itself.
template <typename F>
void ForEachCodePoint(const char* text, F&& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t cp = *p;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= 0x3F >> extra;
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    f(cp);
  }
}

}  // namespace

// For builds with the leak checker: the D-Bus library that SDL starts keeps
// a buffer to the end of the process when it finds no session bus (as on a
// test machine with a virtual display). Not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

std::string NoDisplayMessage() {
  return "No display is available; to run without a window use: "
         "spinword --headless --keys FILE ...";
}

Viewport FitScreen(int areaWidth, int areaHeight) {
  Viewport v;
  if (areaWidth * 3 <= areaHeight * 4) {
    v.w = areaWidth;
    v.h = areaWidth * 3 / 4;
  } else {
    v.h = areaHeight;
    v.w = areaHeight * 4 / 3;
  }
  // A whole multiple nearly as large is worth its thin bars: every pixel exact.
  const int scale = std::min(areaWidth / kPixelWidth, areaHeight / kPixelHeight);
  if (scale >= 1 && kPixelHeight * scale * 16 >= v.h * 15) {
    v.w = kPixelWidth * scale;
    v.h = kPixelHeight * scale;
  }
  v.x = (areaWidth - v.w) / 2;
  v.y = (areaHeight - v.h) / 2;
  return v;
}

int DefaultScale(int desktopWidth, int desktopHeight) {
  return std::max(1, std::min(desktopWidth / kPixelWidth, desktopHeight / kPixelHeight));
}

int WindowScale(int requested, int desktopWidth, int desktopHeight, bool* clamped) {
  const int fits = DefaultScale(desktopWidth, desktopHeight);
  *clamped = requested > fits;
  return requested <= 0 || requested > fits ? fits : requested;
}

KeyDownResult KeyFromKeyDown(SDL_Scancode code, uint16_t mod) {
  KeyDownResult r;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;
  if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
    r.action = KeyDownAction::ToggleFullscreen;
    return r;
  }
  for (const SdlKey& k : kSdlKeys) {
    if (k.code != code) continue;
    const NamedKey& named = kNamedKeys[NamedKeyIndex(k.name)];
    r.action = KeyDownAction::Key;
    r.keypad = named.key.keypad;
    // SDL does not say what a keypad key types: its digit under the host's
    // Num Lock, unless Shift gives the cursor function back.
    r.key = HostPress(named, shift, numLock, numLock && !shift);
    return r;
  }
  return r;
}

namespace {

// Pixels ScaleInto can write straight into.
bool Direct(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->palette == nullptr && f->Rloss == 0 && f->Gloss == 0 &&
         f->Bloss == 0;
}

// The window's pixels that show `area` of the picture (with a pixel to spare
// on every side for the blended ones).
SDL_Rect WindowRegion(const PixelArea& area, const Viewport& v, int imageHeight) {
  const int x0 = v.x + area.x0 * v.w / kPixelWidth - 1;
  const int x1 = v.x + (area.x1 * v.w + kPixelWidth - 1) / kPixelWidth + 1;
  const int y0 = v.y + area.y0 * v.h / imageHeight - 1;
  const int y1 = v.y + (area.y1 * v.h + imageHeight - 1) / imageHeight + 1;
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// What one target pixel takes from the image along one axis: the image pixel
// `first` for `share` 256ths of it and `second` for the rest.
struct Tap {
  int first = 0, second = 0;
  int share = 256;
};

// The taps of target pixels [from, to) of a viewport of `viewSize` pixels
// starting at `viewStart`, over an image of `imageSize` pixels.
std::vector<Tap> Taps(int from, int to, int viewStart, int viewSize, int imageSize) {
  std::vector<Tap> taps(static_cast<size_t>(to - from));
  const int64_t size = imageSize;
  for (int t = from; t < to; ++t) {
    // The target pixel covers image pixels [a, b), in units of 1/viewSize of one.
    const int64_t a = static_cast<int64_t>(t - viewStart) * size;
    const int64_t b = a + size;
    Tap& tap = taps[t - from];
    int64_t first = a / viewSize;
    int64_t second = (b - 1) / viewSize;
    if (second != first) {
      if (size >= viewSize) {
        first = second = (a + b) / 2 / viewSize;  // shrunk: the pixel under the centre
      } else {
        tap.share = static_cast<int>((((first + 1) * viewSize - a) * 256 + size / 2) / size);
      }
    }
    tap.first = static_cast<int>(first);
    tap.second = static_cast<int>(std::min(second, size - 1));
  }
  return taps;
}

}  // namespace

void ScaleInto(const RgbImage& image, const Viewport& v, SDL_Surface* target,
               const SDL_Rect& region) {
  const int x0 = std::max({region.x, v.x, 0});
  const int x1 = std::min({region.x + region.w, v.x + v.w, target->w});
  const int y0 = std::max({region.y, v.y, 0});
  const int y1 = std::min({region.y + region.h, v.y + v.h, target->h});
  if (x0 >= x1 || y0 >= y1 || image.width <= 0 || image.height <= 0) return;
  const SDL_PixelFormat* f = target->format;
  auto pack = [f](int r, int g, int b) {
    return static_cast<uint32_t>(r) << f->Rshift | static_cast<uint32_t>(g) << f->Gshift |
           static_cast<uint32_t>(b) << f->Bshift | f->Amask;
  };
  std::vector<Tap> columns = Taps(x0, x1, v.x, v.w, image.width);
  for (Tap& c : columns) {  // as byte offsets into a row
    c.first *= 3;
    c.second *= 3;
  }
  const std::vector<Tap> rows = Taps(y0, y1, v.y, v.h, image.height);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  for (int y = y0; y < y1; ++y) {
    const Tap& row = rows[y - y0];
    const uint8_t* p0 = &image.rgb[static_cast<size_t>(row.first) * stride];
    const uint8_t* p1 = &image.rgb[static_cast<size_t>(row.second) * stride];
    const int down0 = row.share, down1 = 256 - row.share;
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                            static_cast<size_t>(y) * target->pitch);
    for (int x = x0; x < x1; ++x) {
      const Tap& c = columns[x - x0];
      if (c.share == 256 && row.share == 256) {
        const uint8_t* p = p0 + c.first;
        out[x] = pack(p[0], p[1], p[2]);
        continue;
      }
      // Across within each of the two rows, then down between them, in
      // 65536ths rounded once.
      const int across0 = c.share, across1 = 256 - c.share;
      auto channel = [&](int k) {
        const int upper = p0[c.first + k] * across0 + p0[c.second + k] * across1;
        const int lower = p1[c.first + k] * across0 + p1[c.second + k] * across1;
        return (upper * down0 + lower * down1 + 32768) >> 16;
      };
      out[x] = pack(channel(0), channel(1), channel(2));
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}

struct WindowHost::Sdl {
  SdlVideo video;
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  // Where the picture is put together when the window's own pixels are not
  // of a kind ScaleInto writes; copied over with conversion.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> canvas;
  // The window surface last drawn into: a new one (after a resize) needs all
  // of the picture.
  SDL_Surface* shown = nullptr;
  int shownWidth = 0, shownHeight = 0;
};

WindowHost::WindowHost(OpenKey) : sdl_(std::make_unique<Sdl>()) {}

WindowHost::~WindowHost() {
  // The sound device goes before SDL itself.
  audio_.reset();
}

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string* error) {
#if defined(__unix__) && !defined(__APPLE__)
  // Without a display server SDL may still find a console or offscreen
  // driver; unless one is asked for by name, there is no window to show.
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    *error = NoDisplayMessage();
    return nullptr;
  }
#endif
  auto host = std::make_unique<WindowHost>(OpenKey{});
  Sdl& sdl = *host->sdl_;
  // People leave the game at a question; the screen saver may come on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A window among others: the desktop keeps its compositing.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = NoDisplayMessage();
    return nullptr;
  }
  sdl.video.started = true;
  // The window is drawn by the processor, mostly a few pixels at a time (the
  // cursor's blink); X11's shared memory takes such small updates as they
  // are, where a texture would be sent whole every time.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  int scale = std::max(options.scale, 1);
  SDL_Rect desk{};
  if (SDL_GetDisplayUsableBounds(0, &desk) == 0 || SDL_GetDisplayBounds(0, &desk) == 0) {
    bool clamped = false;
    scale = WindowScale(options.scale, desk.w, desk.h - kTitleBarAllowance, &clamped);
    if (clamped)
      std::cerr << "spinword: a window at --scale " << options.scale << " is larger than the "
                << desk.w << " x " << desk.h << " desktop; it opens at --scale " << scale << "\n";
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window.reset(SDL_CreateWindow("SPINWORD", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kPixelWidth * scale, kPixelHeight * scale, flags));
  if (!sdl.window) {
    *error = std::string("The window cannot be opened: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(sdl.window.get(), kPixelWidth / 2, kPixelHeight / 2);
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  // Black until the program shows its first screen.
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window.get());
  if (!surface) {
    *error = std::string("The window cannot be drawn in: ") + SDL_GetError();
    return nullptr;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(sdl.window.get());
  SDL_StartTextInput();

  // The clock starts now: the performance counter for intervals, the time of
  // day for the program's clock.
  host->startTimeOfDay_ = TimeOfDayNow();
  host->startCounter_ = SDL_GetPerformanceCounter();
  host->counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());

  if (!options.mute) {
    const uint64_t start = host->startCounter_;
    const double frequency = host->counterFrequency_;
    std::string audioError;
    host->audio_ = AudioOutput::Open(
        host->synth_,
        [start, frequency] {
          return static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
        },
        &audioError);
    if (!host->audio_)
      std::cerr << "spinword: no sound device (" << audioError << "); playing without sound\n";
  }
  return host;
}

double WindowHost::Elapsed() {
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

bool WindowHost::Fullscreen() const {
  return (SDL_GetWindowFlags(sdl_->window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
         SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool WindowHost::SoundDeviceOpen() const { return audio_ && audio_->Running(); }

void WindowHost::ToggleFullscreen() {
  const bool full = !Fullscreen();
  SDL_SetWindowFullscreen(sdl_->window.get(), full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  stale_ = true;
}

bool WindowHost::Show(std::optional<PixelArea> area) {
  Sdl& sdl = *sdl_;
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window.get());
  if (!surface || surface->w <= 0 || surface->h <= 0) return false;
  const RgbImage& image = picture_.image();
  if (surface != sdl.shown || surface->w != sdl.shownWidth || surface->h != sdl.shownHeight ||
      (area && *area == PixelArea{0, 0, image.width, image.height}))
    area.reset();
  SDL_Surface* target = surface;
  if (!Direct(surface->format)) {
    if (!sdl.canvas || sdl.canvas->w != surface->w || sdl.canvas->h != surface->h)
      sdl.canvas.reset(
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888));
    if (!sdl.canvas) return false;
    target = sdl.canvas.get();
  }
  // The text mode's 400 rows fill the same 4:3 picture as the graphics mode's 480.
  const Viewport v = FitScreen(surface->w, surface->h);
  SDL_Rect region{0, 0, surface->w, surface->h};
  if (area) {
    region = WindowRegion(*area, v, image.height);
  } else {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  }
  ScaleInto(image, v, target, region);
  if (target != surface) {
    SDL_Rect to = region;
    SDL_BlitSurface(target, &region, surface, &to);
  }
  SDL_Rect clipped;
  const SDL_Rect window{0, 0, surface->w, surface->h};
  if (SDL_IntersectRect(&region, &window, &clipped))
    SDL_UpdateWindowSurfaceRects(sdl.window.get(), &clipped, 1);
  sdl.shown = surface;
  sdl.shownWidth = surface->w;
  sdl.shownHeight = surface->h;
  return true;
}

void WindowHost::Present(const Machine& machine) {
  const Screen& screen = machine.screen;
  const bool cursorOn =
      screen.mode == ScreenMode::Text && screen.cursorVisible && CursorBlinkOn(Elapsed());
  const std::optional<PixelArea> area = picture_.Update(screen, cursorOn);
  if (!area && !stale_) return;
  // A window that lost what it showed (resized, exposed) gets all of it.
  if (!Show(stale_ ? std::nullopt : area)) {
    stale_ = true;
    return;
  }
  stale_ = false;
  ++framesDrawn_;
}

void WindowHost::HandleEvent(Machine& machine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: throw RunEnded{0};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw RunEnded{0};
      stale_ = true;  // resized, exposed, restored...
      break;
    case SDL_KEYDOWN: {
      const uint16_t mod = e.key.keysym.mod;
      // Ctrl+Q (the letter as the layout has it; not AltGr, which some
      // layouts report as Ctrl with Alt) ends the program from any screen.
      if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && e.key.keysym.sym == SDLK_q) throw RunEnded{0};
      textShift_ = (mod & KMOD_SHIFT) != 0;
      textAlt_ = (mod & KMOD_LALT) != 0;
      const KeyDownResult r = KeyFromKeyDown(e.key.keysym.scancode, mod);
      keypadTextFollows_ = r.keypad;
      if (r.action == KeyDownAction::ToggleFullscreen) {
        if (!e.key.repeat) ToggleFullscreen();
      } else if (r.action == KeyDownAction::Key) {
        machine.keyboard.Press(r.key);
      }
      break;
    }
    case SDL_TEXTINPUT:
      ForEachCodePoint(e.text.text, [&](char32_t cp) {
        if (keypadTextFollows_) {
          keypadTextFollows_ = false;  // the keypad key, already taken
          return;
        }
        if (textAlt_) return;  // Alt with a key is no character
        if (std::optional<PhysicalKey> key = KeyForTyped(cp, textShift_))
          machine.keyboard.Press(*key);
      });
      break;
    default: break;
  }
}

void WindowHost::DrainEvents(Machine& machine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(machine, e);
}

void WindowHost::BeforeKeyRead(Machine& machine) {
  DrainEvents(machine);
  Present(machine);
}

void WindowHost::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  const Keyboard& keyboard = machine.keyboard;
  const uint64_t pressedBefore = keyboard.keysPressed;
  for (;;) {
    DrainEvents(machine);
    Present(machine);
    const double now = Elapsed();
    // The sound device closes as soon as nothing more can sound.
    double quiet = kForever;
    if (audio_ && audio_->Running()) {
      quiet = synth_.End() + kSoundTailSeconds;
      if (now >= quiet) {
        audio_->Suspend();
        synth_.Forget(now);
        quiet = kForever;
      }
    }
    if (wakeOnKey && keyboard.keysPressed != pressedBefore) return;
    if (now >= until) return;
    // The sound's next turn is the moment the sound device can be closed; an
    // event wakes the sleep.
    const int ms = SleepMilliseconds(now, NextWake(machine.screen, now, until, quiet));
    SDL_Event e;
    if ((ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms)) != 0) HandleEvent(machine, e);
  }
}

void WindowHost::WaitForKey(Machine& machine) {
  const Keyboard& keyboard = machine.keyboard;
  const uint64_t pressedBefore = keyboard.keysPressed;
  try {
    while (keyboard.keysPressed == pressedBefore && !keyboard.AnyPending())
      WaitUntil(machine, Elapsed() + 60, true);
  } catch (const RunEnded&) {
    // The window was closed.
  }
}

void WindowHost::PlayTone(const ToneEvent& tone) {
  if (!audio_) return;
  synth_.Add(tone);
  audio_->Resume();
}

void WindowHost::StopSound(double at) {
  if (audio_) synth_.StopAfter(at);
}

void WindowHost::Click(double at) {
  if (!audio_) return;
  synth_.Click(at);
  audio_->Resume();
}

}  // namespace spin
