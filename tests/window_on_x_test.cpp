// The window on a real X display where no window manager runs (as on a bare
// X server or a virtual one): fullscreen must fill the display, and leaving
// it must give the window back whole. Skipped without a display; the build
// runs it under xvfb-run when that is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "frontends/window/window_host.h"

// Last: Xlib's macros (None, Bool) would trouble the headers above.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace spin {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

class FullscreenWithoutWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no X display";
    x_.reset(XOpenDisplay(nullptr));
    if (!x_) GTEST_SKIP() << "the X display cannot be opened";
    const Atom check = XInternAtom(x_.get(), "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) GTEST_SKIP() << "a window manager runs on this display";
    width_ = DisplayWidth(x_.get(), DefaultScreen(x_.get()));
    height_ = DisplayHeight(x_.get(), DefaultScreen(x_.get()));
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  // Where the window really is on the display.
  SDL_Rect Geometry(WindowHost& host) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(host.Window(), &info));
    XSync(x_.get(), False);
    XWindowAttributes a{};
    XGetWindowAttributes(x_.get(), info.info.x11.window, &a);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(x_.get(), info.info.x11.window, DefaultRootWindow(x_.get()), 0, 0, &x, &y,
                          &child);
    return SDL_Rect{x, y, a.width, a.height};
  }
  // The colour the display shows at a point, as 0xRRGGBB.
  unsigned long ShownAt(int x, int y) {
    XImage* image =
        XGetImage(x_.get(), DefaultRootWindow(x_.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0x123456;
    if (image) XDestroyImage(image);
    return pixel;
  }
  // A graphics screen all in colour 4, shown and given time to reach the
  // display.
  static void ShowAllInColor4(WindowHost& host, Machine& machine) {
    machine.screen.mode = ScreenMode::Graphics;
    machine.screen.pixels.assign(static_cast<size_t>(kPixelWidth) * kPixelHeight, 4);
    machine.screen.marks.MarkAll();
    ++machine.screen.version;
    host.WaitUntil(machine, host.Elapsed() + 0.5, false);
  }
  // Alt+Enter, and the events it brings taken in for a while.
  static void AltEnter(WindowHost& host, Machine& machine) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    host.WaitUntil(machine, host.Elapsed() + 0.5, false);
  }

  // The whole of a 4:3 picture in colour 4 shows inside `r`: its corners
  // and its middle.
  void ExpectPictureIn(const SDL_Rect& r) {
    constexpr unsigned long kRed = 0xAA0000;  // colour 4 of the standard palette
    const Viewport v = FitScreen(r.w, r.h);
    const int left = r.x + v.x + 1, right = r.x + v.x + v.w - 2;
    const int top = r.y + v.y + 1, bottom = r.y + v.y + v.h - 2;
    for (auto [x, y] : {std::pair{left, top},
                        {right, top},
                        {left, bottom},
                        {right, bottom},
                        {(left + right) / 2, (top + bottom) / 2}})
      EXPECT_EQ(ShownAt(x, y), kRed) << "at " << x << "," << y;
  }

  std::unique_ptr<Display, DisplayCloser> x_;
  int width_ = 0, height_ = 0;
};

TEST_F(FullscreenWithoutWindowManager, FullscreenFillsTheDisplayAndLeavingItGivesTheWindowBack) {
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(WindowOptions{0, false, true}, &error);
  ASSERT_TRUE(host) << error;
  Machine machine;
  ShowAllInColor4(*host, machine);

  // The window opens at the largest 4:3 size the display holds (less room
  // for a title bar), not at a whole multiple far smaller.
  const SDL_Rect windowed = Geometry(*host);
  EXPECT_NEAR(windowed.w * 3, windowed.h * 4, 4);
  EXPECT_LE(windowed.w, width_);
  EXPECT_LE(windowed.h, height_);
  EXPECT_LE(std::min(width_ - windowed.w, height_ - windowed.h), 64);
  ExpectPictureIn(windowed);

  AltEnter(*host, machine);
  EXPECT_TRUE(host->Fullscreen());
  const SDL_Rect full = Geometry(*host);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.w, width_);
  EXPECT_EQ(full.h, height_);
  ExpectPictureIn(SDL_Rect{0, 0, width_, height_});

  AltEnter(*host, machine);
  EXPECT_FALSE(host->Fullscreen());
  const SDL_Rect back = Geometry(*host);
  EXPECT_EQ(back.w, windowed.w);
  EXPECT_EQ(back.h, windowed.h);
  ExpectPictureIn(back);
}

TEST_F(FullscreenWithoutWindowManager, StartedInFullscreenItFillsTheDisplay) {
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(WindowOptions{1, true, true}, &error);
  ASSERT_TRUE(host) << error;
  Machine machine;
  ShowAllInColor4(*host, machine);
  const SDL_Rect full = Geometry(*host);
  EXPECT_EQ(full.w, width_);
  EXPECT_EQ(full.h, height_);
  ExpectPictureIn(SDL_Rect{0, 0, width_, height_});
  // Back to the window asked for: 640 x 480.
  AltEnter(*host, machine);
  const SDL_Rect back = Geometry(*host);
  EXPECT_EQ(back.w, kPixelWidth);
  EXPECT_EQ(back.h, kPixelHeight);
  ExpectPictureIn(back);
}

}  // namespace
}  // namespace spin
