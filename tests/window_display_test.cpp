// The window on a real X display, as a player gets it: spinword-window on
// SDL's X11 driver, on the display the tests run under (./test.sh gives them
// a virtual one). Its picture is read back from the X server and compared
// pixel for pixel with the title as the headless run draws it, scaled as the
// window scales it; a key and Ctrl+Q go through the X server to it. The other
// tests of the window use SDL's windowless driver, which never reaches X11.
// Skipped when there is no display, or without xdotool and ImageMagick.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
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

#include "frontends/window/window_host.h"
#include "machine/render.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::TempDir;
using Clock = std::chrono::steady_clock;

// How long the window may take to appear, to show a screen or to end: far
// more than it needs, even under the sanitizers on a busy machine.
constexpr auto kPatience = std::chrono::seconds(30);

// Runs a shell command; its standard output, or nothing when it fails.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

bool Found(const char* program) {
  return Output(std::string("command -v ") + program + " >/dev/null").has_value();
}

// A 640 x 480 picture, 8-bit RGB.
using Picture = std::vector<uint8_t>;
constexpr int kWidth = 640, kHeight = 480;

// The window's picture of a screen in each phase of the cursor's blink, as
// the window draws it at --scale 1: the rendered screen scaled into 640 x 480.
std::vector<Picture> WindowPictures(const Screen& screen) {
  std::vector<Picture> pictures;
  for (bool cursorOn : {false, true}) {
    const RgbImage image = RenderScreen(screen, cursorOn);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    if (!s) break;
    SDL_FillRect(s, nullptr, 0);
    ScaleInto(image, FitScreen(kWidth, kHeight), s, SDL_Rect{0, 0, kWidth, kHeight});
    Picture p;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t v = static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
        uint8_t r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        p.insert(p.end(), {r, g, b});
      }
    SDL_FreeSurface(s);
    pictures.push_back(std::move(p));
  }
  return pictures;
}

// The window's picture as the X server holds it (ImageMagick's import, as a
// binary PPM); nothing when it cannot be read or is not 640 x 480.
std::optional<Picture> ReadBack(const std::string& window) {
  const std::optional<std::string> ppm =
      Output("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
  if (!ppm) return std::nullopt;
  std::istringstream in(*ppm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();  // the one blank after the header
  if (magic != "P6" || w != kWidth || h != kHeight || max != 255) return std::nullopt;
  Picture p(static_cast<size_t>(w) * h * 3);
  if (!in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size())))
    return std::nullopt;
  return p;
}

size_t PixelsApart(const Picture& a, const Picture& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

// Reads the window back until it shows one of `expected`; the number of
// pixels by which the last picture read missed the nearest of them (0 when
// it showed one), or -1 when it could never be read.
long WaitForPicture(const std::string& window, const std::vector<Picture>& expected) {
  long missed = -1;
  const auto deadline = Clock::now() + kPatience;
  do {
    if (const std::optional<Picture> shown = ReadBack(window)) {
      missed = static_cast<long>(shown->size());
      for (const Picture& e : expected)
        missed = std::min(missed, static_cast<long>(PixelsApart(*shown, e)));
      if (missed == 0) return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (Clock::now() < deadline);
  return missed;
}

// The window program, started with SDL's X11 driver and ended with the test.
class WindowProgram {
 public:
  explicit WindowProgram(const std::filesystem::path& dir) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::execl(SPINWORD_WINDOW_BINARY, SPINWORD_WINDOW_BINARY, "--dir", dir.c_str(), "--scale",
              "1", "--mute", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~WindowProgram() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status once it has ended by itself, or nothing when it is still
  // running after the wait (128 + the signal that ended it, if one did).
  std::optional<int> Wait() {
    const auto deadline = Clock::now() + kPatience;
    while (!status_ && Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status_;
  }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST(WindowOnX11, OpensDrawsTheTitleReadsAKeyAndCloses) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    GTEST_SKIP() << "No X display (DISPLAY is unset): the window on a real display is not "
                    "tested. ./test.sh runs the tests under xvfb-run, which gives them one.";
  if (!Found("xdotool") || !Found("import"))
    GTEST_SKIP() << "The window on a real display is not tested: it needs xdotool and "
                    "ImageMagick's import (Debian packages xdotool and imagemagick).";
  if (!Output("xdotool getdisplaygeometry >/dev/null 2>&1"))
    GTEST_SKIP() << "DISPLAY=" << display << " names no X server that answers: the window on a "
                 << "real display is not tested.";

  TempDir dir;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  // The two screens as the headless run draws them: the title with its first
  // question, and the next question after N.
  TempDir scratch;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, scratch / "SPINWORD.DAT");
  const std::vector<Picture> title = WindowPictures(testing::RunScript("", scratch.path())
                                                        .program->machine.screen);
  const std::vector<Picture> next = WindowPictures(testing::RunScript("N", scratch.path())
                                                       .program->machine.screen);
  ASSERT_EQ(title.size(), 2u);
  ASSERT_EQ(next.size(), 2u);
  ASSERT_GT(PixelsApart(title[0], next[0]), 0u);

  WindowProgram program(dir.path());
  ASSERT_GT(program.pid(), 0);
  // Its own window, found by the program's process id: another window on
  // the display (a test beside this one) is not taken for it.
  const std::optional<std::string> found = Output(
      "timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(program.pid()));
  ASSERT_TRUE(found && !found->empty()) << "no window of spinword-window appeared";
  const std::string window = found->substr(0, found->find('\n'));

  ASSERT_EQ(WaitForPicture(window, title), 0) << "pixels apart from the title's picture";
  // The keys go to the window itself, so that no other window that takes the
  // focus meanwhile takes them. Caps Lock is the program's: n is N.
  ASSERT_TRUE(Output("xdotool key --window " + window + " n"));
  EXPECT_EQ(WaitForPicture(window, next), 0) << "pixels apart from the next question's picture";
  // Ctrl+Q ends the program at its key-down: the window may be gone before
  // a key-up could follow, so only the key-downs are sent, and whether they
  // all reached a window is left to the program's exit.
  (void)Output("xdotool keydown --window " + window + " ctrl+q 2>/dev/null");
  EXPECT_EQ(program.Wait(), std::optional<int>(0));
}

}  // namespace
}  // namespace spin
