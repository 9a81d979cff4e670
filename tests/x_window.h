// The window program on a real X display, for the tests that play in it:
// shell commands (xdotool, ImageMagick's import), the window's picture read
// back from the X server, and the picture the window would show of a screen.
#pragma once

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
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
#include "frontends/window/window_surface.h"
#include "machine/render.h"

namespace spin::testing {

using Clock = std::chrono::steady_clock;

// How long the window may take to appear, to show a screen or to end: far
// more than it needs, even under the sanitizers on a busy machine.
constexpr auto kPatience = std::chrono::seconds(30);

// Runs a shell command; its standard output, or nothing when it fails.
inline std::optional<std::string> Output(const std::string& command) {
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

// Ctrl+Q to `window`, as a player presses it: the key-downs (the program
// ends at them, so its window may be gone before a key-up could reach it),
// then the key-ups on their own. xdotool sends keys to the focused window
// through the X server's test extension, where a key left down stays down
// and repeats into the next window that takes the focus: the next test's
// program would quit as soon as it opened. What xdotool said on its
// standard error about the key-downs ("Can't open display" when the server
// refused it).
inline std::string PressCtrlQ(const std::string& window) {
  const std::string said =
      Output("xdotool keydown --window " + window + " ctrl+q 2>&1 >/dev/null; true").value_or("");
  (void)Output("xdotool keyup ctrl+q 2>/dev/null; true");
  return said;
}

inline bool Found(const char* program) {
  return Output(std::string("command -v ") + program + " >/dev/null").has_value();
}

// A 640 x 480 picture, 8-bit RGB.
using Picture = std::vector<uint8_t>;
constexpr int kWidth = 640, kHeight = 480;

// The window's picture of a screen in each phase of the cursor's blink, as
// the window draws it at --scale 1: the rendered screen scaled into 640 x 480.
inline std::vector<Picture> WindowPictures(const Screen& screen) {
  std::vector<Picture> pictures;
  for (bool cursorOn : {false, true}) {
    const RgbImage image = RenderScreen(screen, cursorOn);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    if (!s) break;
    SDL_FillRect(s, nullptr, 0);
    ScaleInto(image, FitScreen(kWidth, kHeight), SurfaceTarget(s),
              PixelRect{0, 0, kWidth, kHeight});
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
inline std::optional<Picture> ReadBack(const std::string& window) {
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

inline size_t PixelsApart(const Picture& a, const Picture& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

// Reads the window back until it shows one of `expected`; the number of
// pixels by which the last picture read missed the nearest of them (0 when
// it showed one), or -1 when it could never be read.
inline long WaitForPicture(const std::string& window, const std::vector<Picture>& expected) {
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

// How the window program is started, beyond its options.
struct WindowStart {
  int cpu = -1;                  // the one processor it runs on, or -1 for any
  std::filesystem::path errors;  // where its standard error goes, or "" for the test's
};

// The window program, started with SDL's X11 driver and ended with the test.
class WindowProgram {
 public:
  // At --scale 1, muted, with `more` options after those.
  explicit WindowProgram(const std::filesystem::path& dir, std::vector<std::string> more = {},
                         const WindowStart& start = {}) {
    std::vector<std::string> args = {
        SPINWORD_WINDOW_BINARY, "--dir", dir.string(), "--scale", "1", "--mute"};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (start.cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(start.cpu, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(126);
      }
      if (!start.errors.empty()) {
        const int fd = ::open(start.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
      }
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::execv(SPINWORD_WINDOW_BINARY, argv.data());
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
  // Whether it has not ended yet (its status is kept once it has).
  bool Running() {
    int status = 0;
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return !status_;
  }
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

}  // namespace spin::testing
