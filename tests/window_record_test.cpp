// A game played in the real window, recorded, and replayed headless: the
// keys go through the X server (xdotool) with real time between them (a
// spin, a letter, a vowel, a countdown that runs out, the totals, a guess
// that ends the round), and the replay's last screen is the window's last
// picture, pixel for pixel. Skipped without a display, xdotool or import.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <variant>

#include "recording/recording.h"
#include "scripted_run.h"
#include "x_window.h"

namespace spin {
namespace {

using namespace testing;

void Keys(const std::string& window, const std::string& keys, double pauseSeconds) {
  ASSERT_TRUE(Output("xdotool key --delay 120 --window " + window + " " + keys)) << keys;
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(pauseSeconds * 1000)));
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
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Keys(w, "n n 1 a n n Return", 7);  // the names, and the game's start
  Keys(w, "F1", 5);                  // a spin
  Keys(w, "r", 3);                   // a letter
  Keys(w, "F2", 1.5);                // a vowel
  Keys(w, "o", 3);
  Keys(w, "F1", 20);                 // a spin whose countdown runs out
  Keys(w, "F5", 5);                  // the totals
  Keys(w, "F3", 1.5);                // the guess that ends the round
  Keys(w, "b r o w n space b e a r Return", 12);
  // The picture the window shows once it stays as it is.
  std::optional<Picture> shown, again;
  for (int tries = 0; tries < 20 && (!shown || !again || *shown != *again); ++tries) {
    shown = again;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    again = ReadBack(w);
  }
  ASSERT_TRUE(again && shown && *shown == *again) << "the window's picture never settled";
  (void)Output("xdotool keydown --window " + w + " ctrl+q 2>/dev/null");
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
