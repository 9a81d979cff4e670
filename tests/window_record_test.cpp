// A game played in the real window, recorded, and replayed headless: the
// keys go through the X server (xdotool) with real time between them (a
// spin, a letter, a vowel, a countdown that runs out, the totals, a guess
// that ends the round), and the replay's last screen is the window's last
// picture, pixel for pixel. Each key is sent once the program has done what
// the last one asked: it has taken it (the recording has it) and its picture
// has stood still since. Skipped without a display, xdotool or import.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <variant>

#include "recording/recording.h"
#include "scripted_run.h"
#include "x_window.h"

// After the test's headers: Xlib's names (Window, Picture) are macros and
// types that would shadow the test's own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace spin {
namespace {

using namespace testing;

// How many keys the program has taken: the recording holds each with its time.
size_t KeysTaken(const std::filesystem::path& recording) {
  std::ifstream in(recording, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  size_t n = 0;
  for (size_t at = text.str().find("<at "); at != std::string::npos;
       at = text.str().find("<at ", at + 1))
    ++n;
  return n;
}

// The window's pixels straight from the X server over the test's own
// connection, for watching them change: quicker than a program started for
// each look.
class WindowWatch {
 public:
  explicit WindowWatch(const std::string& window)
      : display_(XOpenDisplay(nullptr)), window_(std::stoul(window)) {
    // A window that went between two looks is no failure of the test's.
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~WindowWatch() {
    if (display_) XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // The window's pixels as the server holds them, or nothing.
  std::optional<std::string> Look() {
    if (!display_) return std::nullopt;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window_, &a)) return std::nullopt;
    XImage* image = XGetImage(display_, window_, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::string pixels(image->data, static_cast<size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pixels;
  }

 private:
  Display* display_;
  ::Window window_;
  XErrorHandler previous_;
};

// Sends `keys` (`count` of them) to the window, then waits until the program
// has taken them all and its picture has stood still for `stillSeconds`: it
// has done what they asked (a spin, a countdown that runs out) and waits for
// the next. The wheel turns and the countdown moves every second, a pause
// holds the picture for a second (or three, where the game starts and for
// the totals); a wait for a command shows no change at all.
void Keys(const std::string& window, WindowWatch& watch, const std::filesystem::path& recording,
          size_t& taken, const std::string& keys, size_t count, double stillSeconds = 1.2) {
  ASSERT_TRUE(Output("xdotool key --delay 120 --window " + window + " " + keys)) << keys;
  taken += count;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (KeysTaken(recording) < taken) {
    ASSERT_LT(Clock::now(), deadline) << "the program never took " << keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const auto still = std::chrono::milliseconds(static_cast<int>(stillSeconds * 1000));
  std::optional<std::string> last = watch.Look();
  auto since = Clock::now();
  while (Clock::now() - since < still) {
    ASSERT_LT(Clock::now(), deadline) << "the picture never stood still after " << keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    std::optional<std::string> now = watch.Look();
    if (!now || !last || *now != *last) since = Clock::now();
    last = std::move(now);
  }
}

TEST(WindowOnARealXDisplay, AGamePlayedAndRecordedReplaysHeadlessToTheSamePicture) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "No X display (DISPLAY is unset).";
  if (!Found("xdotool") || !Found("import"))
    GTEST_SKIP() << "It needs xdotool and ImageMagick's import.";
  if (!Output("xdotool getdisplaygeometry >/dev/null 2>&1"))
    GTEST_SKIP() << "DISPLAY=" << display << " names no X server that answers.";

  // One puzzle, so that the guess is known.
  TempDir dir, out;
  WritePuzzleFile(dir / "SPINWORD.DAT", {{"ANIMALS", "BROWN BEAR"}});
  const std::filesystem::path recording = out / "game.rec";
  WindowProgram program(dir.path(), {"--record", recording.string()});
  const std::optional<std::string> found = Output(
      "timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(program.pid()));
  ASSERT_TRUE(found && !found->empty()) << "no window of spinword-window appeared";
  const std::string w = found->substr(0, found->find('\n'));
  // The title, as the headless run draws it, before the first key.
  TempDir scratch;
  WritePuzzleFile(scratch / "SPINWORD.DAT", {{"ANIMALS", "BROWN BEAR"}});
  ASSERT_EQ(
      WaitForPicture(w, WindowPictures(RunScript("", scratch.path()).program->machine.screen)), 0)
      << "pixels apart from the title's picture";
  size_t taken = 0;
  WindowWatch watch(w);
  Keys(w, watch, recording, taken, "n n 1 a n n Return", 7, 3.2);  // the names, the game's start
  Keys(w, watch, recording, taken, "F1", 1);                       // a spin
  Keys(w, watch, recording, taken, "r", 1);                        // a letter
  Keys(w, watch, recording, taken, "F2", 1);                       // a vowel
  Keys(w, watch, recording, taken, "o", 1);
  Keys(w, watch, recording, taken, "F1", 1);       // a spin whose countdown runs out
  Keys(w, watch, recording, taken, "F5", 1, 3.2);  // the totals
  Keys(w, watch, recording, taken, "F3", 1);       // the guess that ends the round
  Keys(w, watch, recording, taken, "b r o w n space b e a r Return", 11);
  // The picture the window shows once it stays as it is.
  std::optional<Picture> shown, again;
  for (int tries = 0; tries < 20 && (!shown || !again || *shown != *again); ++tries) {
    shown = again;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    again = ReadBack(w);
  }
  ASSERT_TRUE(again && shown && *shown == *again) << "the window's picture never settled";
  (void)PressCtrlQ(w);
  ASSERT_EQ(program.Wait(), std::optional<int>(0));

  std::ifstream in(recording, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  for (const char* token : {"> <F1>", "> R\n", "> <F2>", "> O\n", "> <F5>", "> <F3>", "<Enter>"})
    EXPECT_NE(text.str().find(token), std::string::npos) << token;

  // It holds the data files and names no folder: it replays from the file
  // alone, the folder it was made in gone. The program replays it headless
  // without leaving it (its last screen's checksum included) ...
  EXPECT_EQ(text.str().find(dir.path().string()), std::string::npos);
  std::filesystem::remove_all(dir.path());
  const int status = std::system((std::string(SPINWORD_BINARY) + " --headless --replay " +
                                  recording.string() + " --state " + (out / "state.json").string())
                                     .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // ... and so does the replay here, whose last screen is the window's picture.
  std::optional<ReplayStart> start = StartReplay(text.str(), std::nullopt, std::cerr);
  ASSERT_TRUE(start);
  HeadlessHost headless(KeyScript{}, 0, kMaxScriptSeconds);
  Replayer replayer(headless, std::move(start->recording), false, start->dir);
  spin::Program replayed(replayer, start->dir);
  spin::Run(replayed);
  replayer.Finish(replayed.machine.screen);
  EXPECT_EQ(replayer.Drift(), "");
  EXPECT_GE(replayer.KeysGiven(), 20);
  size_t apart = shown->size();
  for (const Picture& p : WindowPictures(replayed.machine.screen))
    apart = std::min(apart, PixelsApart(*shown, p));
  EXPECT_EQ(apart, 0u) << "pixels apart from the window's last picture";
}

}  // namespace
}  // namespace spin
