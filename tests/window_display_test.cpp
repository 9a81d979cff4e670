// The window on a real X display, as a player gets it: spinword-window on
// SDL's X11 driver, on the display the tests run under (./test.sh gives them
// a virtual one). Its picture is read back from the X server and compared
// pixel for pixel with the title as the headless run draws it, scaled as the
// window scales it; a key and Ctrl+Q go through the X server to it. The other
// tests of the window use SDL's windowless driver, which never reaches X11.
// Skipped when there is no display, or without xdotool and ImageMagick.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_faults.h"
#include "frontends/window/window_host.h"
#include "frontends/window/window_icon.h"
#include "machine/render.h"
#include "scripted_run.h"
#include "x_window.h"
// Last: Xlib's macros (None, Bool) would trouble the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace spin {
namespace {

using namespace testing;

// Why the window cannot be tried on a real display here, or "".
std::string NoRealDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return "No X display (DISPLAY is unset): the window on a real display is not tested. "
           "./test.sh runs the tests under xvfb-run, which gives them one.";
  if (!Found("xdotool") || !Found("import"))
    return "The window on a real display is not tested: it needs xdotool and ImageMagick's "
           "import (Debian packages xdotool and imagemagick).";
  if (!Output("xdotool getdisplaygeometry >/dev/null 2>&1"))
    return "DISPLAY=" + std::string(display) +
           " names no X server that answers: the window on a real display is not tested.";
  return {};
}

// The window of a program started by the test, once it shows; "" when none
// appeared.
std::string WindowOf(const WindowProgram& program) {
  const std::optional<std::string> found = Output(
      "timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(program.pid()));
  return found ? found->substr(0, found->find('\n')) : std::string();
}

// A virtual display's X server made to serve the window's program as a
// loaded machine serves it: on the program's processor, and behind it
// (nice 10), so that it reads the program's requests in bursts, long after
// they were sent. Only the test's own Xvfb is touched, and it is put back as
// it was; on another X server (a desktop's) nothing is changed.
class LoadedServer {
 public:
  LoadedServer() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known =
        ::getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    XCloseDisplay(display);
    if (!known || ReadBytes("/proc/" + std::to_string(peer.pid) + "/comm") != "Xvfb\n") return;
    cpu_set_t ours;
    if (::sched_getaffinity(0, sizeof ours, &ours) != 0 ||
        ::sched_getaffinity(peer.pid, sizeof affinity_, &affinity_) != 0)
      return;
    for (cpu_ = 0; cpu_ < CPU_SETSIZE && !CPU_ISSET(cpu_, &ours); ++cpu_) {
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    errno = 0;
    nice_ = ::getpriority(PRIO_PROCESS, static_cast<id_t>(peer.pid));
    if (errno != 0 || ::sched_setaffinity(peer.pid, sizeof one, &one) != 0) {
      cpu_ = -1;
      return;
    }
    server_ = peer.pid;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(server_), std::max(nice_, 10));
  }
  ~LoadedServer() {
    if (server_ <= 0) return;
    (void)::sched_setaffinity(server_, sizeof affinity_, &affinity_);
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(server_), nice_);
  }
  LoadedServer(const LoadedServer&) = delete;
  LoadedServer& operator=(const LoadedServer&) = delete;

  // The processor the program is to run on, or -1 when the server is as it was.
  int Cpu() const { return server_ > 0 ? cpu_ : -1; }

 private:
  pid_t server_ = -1;
  int cpu_ = -1;
  int nice_ = 0;
  cpu_set_t affinity_{};
};

// The test's own connection to the display, open through all the quits: it
// finds the program's window. A server that runs as on a loaded machine
// takes new connections late, and may refuse one (its queue of them full):
// a tool that connects at every call would then fail the test for the
// server's sake.
class TestConnection {
 public:
  // The server may refuse a connection while it is busy: a few tries.
  TestConnection() {
    for (int tries = 0; tries < 20 && !display_; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      display_ = XOpenDisplay(nullptr);
    }
    // A window that went between two requests is no failure of the test's.
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~TestConnection() {
    if (display_) XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  TestConnection(const TestConnection&) = delete;
  TestConnection& operator=(const TestConnection&) = delete;
  bool IsOpen() const { return display_ != nullptr; }

  // The shown window of `program` (by its _NET_WM_PID), once there is one;
  // 0 when none appeared, or the program ended first.
  Window WindowOf(WindowProgram& program) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const long pid = program.pid();
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline && program.Running()) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      Window found = 0;
      if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
          if (PidOf(children[i], pidAtom) == pid) found = children[i];
        if (children) XFree(children);
      }
      XWindowAttributes attributes{};
      if (found && XGetWindowAttributes(display_, found, &attributes) &&
          attributes.map_state == IsViewable)
        return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

 private:
  long PidOf(Window window, Atom pidAtom) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
      pid = *reinterpret_cast<const long*>(data);
    if (data) XFree(data);
    return pid;
  }

  Display* display_ = nullptr;
  XErrorHandler previous_ = nullptr;
};

TEST(WindowOnARealXDisplay, OpensDrawsTheTitleReadsAKeyAndCloses) {
  if (std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;

  TempDir dir;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  // The two screens as the headless run draws them: the title with its first
  // question, and the next question after N.
  TempDir scratch;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, scratch / "SPINWORD.DAT");
  const std::vector<Picture> title =
      WindowPictures(testing::RunScript("", scratch.path()).program->machine.screen);
  const std::vector<Picture> next =
      WindowPictures(testing::RunScript("N", scratch.path()).program->machine.screen);
  ASSERT_EQ(title.size(), 2u);
  ASSERT_EQ(next.size(), 2u);
  ASSERT_GT(PixelsApart(title[0], next[0]), 0u);

  WindowProgram program(dir.path());
  ASSERT_GT(program.pid(), 0);
  // Its own window, found by the program's process id: another window on
  // the display (a test beside this one) is not taken for it.
  const std::string window = WindowOf(program);
  ASSERT_FALSE(window.empty()) << "no window of spinword-window appeared";

  ASSERT_EQ(WaitForPicture(window, title), 0) << "pixels apart from the title's picture";
  // The keys go to the window itself, so that no other window that takes the
  // focus meanwhile takes them. Caps Lock is the program's: n is N.
  ASSERT_TRUE(Output("xdotool key --window " + window + " n"));
  EXPECT_EQ(WaitForPicture(window, next), 0) << "pixels apart from the next question's picture";
  // Ctrl+Q ends the program at its key-down: the window may be gone before
  // a key-up could follow, so only the key-downs are sent, and whether they
  // all reached a window is left to the program's exit.
  (void)PressCtrlQ(window);
  EXPECT_EQ(program.Wait(), std::optional<int>(0));
}

// The desktop's task bar and switcher show the game's wheel: the window's
// _NET_WM_ICON holds the icon the build drew, transparent round the wheel.
TEST(WindowOnARealXDisplay, TheWindowsIconIsTheWheel) {
  if (std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  WindowProgram program(dir.path());
  const std::string window = WindowOf(program);
  ASSERT_FALSE(window.empty()) << "no window of spinword-window appeared";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got =
      XGetWindowProperty(display, std::stoul(window), XInternAtom(display, "_NET_WM_ICON", False),
                         0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  // Format 32 comes as longs: the width, the height, then each pixel as ARGB
  // in the low 32 bits.
  std::vector<unsigned long> icon;
  if (got == Success && data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) icon.push_back(values[i] & 0xFFFFFFFF);
  }
  if (data) XFree(data);
  XCloseDisplay(display);
  const size_t side = static_cast<size_t>(kWindowIconSize);
  ASSERT_EQ(icon.size(), 2 + side * side) << "the window has no icon of its size";
  EXPECT_EQ(icon[0], side);
  EXPECT_EQ(icon[1], side);
  size_t apart = 0;
  for (size_t i = 0; i < side * side; ++i) {
    const uint8_t* p = &kWindowIconPixels[i * 4];
    const unsigned long argb =
        static_cast<unsigned long>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
    apart += icon[2 + i] != argb;
  }
  EXPECT_EQ(apart, 0u) << "pixels apart from the icon drawn";
  EXPECT_EQ(icon[2] >> 24, 0u) << "a corner is not transparent";
  EXPECT_EQ(icon[2 + side * side / 2 + side / 2] >> 24, 255u) << "the wheel's middle is not opaque";
  (void)PressCtrlQ(window);
  EXPECT_EQ(program.Wait(), std::optional<int>(0));
}

// A quit is the player's wish, never a failure: every one ends with status
// 0 and says nothing. SDL's X11 driver meets an X error at many a quit on a
// loaded machine (the wake-up event it sent its window is served after the
// window's destruction), and Xlib's handler used to end the program with 1.
TEST(WindowOnARealXDisplay, EveryQuitEndsWithStatusZero) {
  if (std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir, scratch;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  TestConnection x;
  ASSERT_TRUE(x.IsOpen());
  const LoadedServer server;
  const std::filesystem::path errors = scratch / "errors.txt";
  int refusedConnections = 0;
  for (int quit = 1; quit <= 30; ++quit) {
    SCOPED_TRACE("quit " + std::to_string(quit));
    WindowProgram program(dir.path(), {}, WindowStart{server.Cpu(), errors});
    const Window window = x.WindowOf(program);
    if (!window && program.Wait() == std::optional<int>(1) &&
        ReadBytes(errors).find("No display is available") != std::string::npos &&
        ++refusedConnections <= 30) {
      --quit;  // the server refused the program's connection: that start does not count
      continue;
    }
    if (!window) {
      const std::optional<int> ended = program.Wait();
      FAIL() << "no window of spinword-window appeared; "
             << (ended ? "it ended with status " + std::to_string(*ended) : "it is still running")
             << ", saying: " << ReadBytes(errors);
    }
    // xdotool, as a player's desktop sends keys (a connection of its own,
    // the keys 12 ms apart); again when the server refused its connection.
    for (int tries = 0; tries < 10; ++tries) {
      if (PressCtrlQ(std::to_string(window)).find("Can't open display") == std::string::npos) break;
    }
    const std::optional<int> status = program.Wait();
    const std::string said = ReadBytes(errors);
    ASSERT_EQ(status, std::optional<int>(0)) << said;
    // Not Xlib's report, nor ours of an error in play.
    ASSERT_EQ(said.find("X Error"), std::string::npos) << said;
    ASSERT_EQ(said.find("X display"), std::string::npos) << said;
  }
}

// An X error in play (here: another client destroys the window under the
// program, whose next drawing names it) is said, and the program goes on; a
// quit then still ends with status 0.
TEST(WindowOnARealXDisplay, AnXErrorInPlayIsSaidAndTheProgramGoesOn) {
  if (std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir, scratch;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  const std::filesystem::path errors = scratch / "errors.txt";
  WindowProgram program(dir.path(), {}, WindowStart{-1, errors});
  const std::string window = WindowOf(program);
  ASSERT_FALSE(window.empty()) << "no window of spinword-window appeared";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XDestroyWindow(display, std::stoul(window));
  XSync(display, False);
  XCloseDisplay(display);
  // The title's cursor blinks: the next blink draws into the window.
  const std::string said = "spinword: the X display refused a request";
  const auto deadline = Clock::now() + kPatience;
  while (ReadBytes(errors).find(said) == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(ReadBytes(errors).find(said), std::string::npos) << ReadBytes(errors);
  // Still there: a signal to end it is taken as a closed window.
  EXPECT_EQ(::kill(program.pid(), SIGTERM), 0);
  EXPECT_EQ(program.Wait(), std::optional<int>(0)) << ReadBytes(errors);
}

}  // namespace
}  // namespace spin
