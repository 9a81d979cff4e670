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
#include "x_window.h"

namespace spin {
namespace {

using namespace testing;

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
