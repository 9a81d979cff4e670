// Recording a game and playing it back: the recording's items, a game
// recorded through the recorder and replayed by the program, and a recording
// whose data file or key was changed, caught where it leaves the recording.
// The same played in the real window is in window_record_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "machine/keys.h"
#include "recording/recording.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::TempDir;

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Result {
  int status = -1;
  std::string errors;
};

// The program with `args`; its exit status and standard error.
Result RunProgram(const std::string& args, const std::filesystem::path& errors) {
  Result r;
  const int status =
      std::system((std::string(SPINWORD_BINARY) + " " + args + " 2>" + errors.string()).c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.errors = ReadFile(errors);
  return r;
}

TEST(RecordingItems, ReadAsTheRecorderWritesThem) {
  const std::string text =
      "<time-of-day 43200.5> <dir /some folder/x> <file SPINWORD.DAT 0123456789abcdef>\n"
      "<file CHAMP.DAT none>\n<clock 0.000001 - 12.5>\n<check 00ff00aa> <at 13.000007> <F1> Q\n";
  auto parsed = ParseKeyScript(text);
  ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << std::get<ScriptError>(parsed).message;
  EXPECT_EQ(std::get<KeyScript>(parsed).recordingLine, 1);
  const std::vector<ScriptItem> items = ScriptItems(std::get<KeyScript>(parsed));
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0].kind, ScriptItem::TimeOfDay);
  EXPECT_EQ(items[0].seconds, 43200.5);
  EXPECT_EQ(items[1].name, "/some folder/x");
  EXPECT_EQ(items[2].fingerprint, "0123456789abcdef");
  EXPECT_EQ(items[3].fingerprint, "none");
  EXPECT_EQ(items[4].kind, ScriptItem::Clock);
  EXPECT_EQ(items[4].seconds, 1e-6);
  EXPECT_EQ(items[5].kind, ScriptItem::Poll);
  EXPECT_EQ(items[6].seconds, 12.5);
  EXPECT_EQ(items[7].check, 0x00ff00aau);
  EXPECT_EQ(items[8].at, 13.000007);
  EXPECT_TRUE(SameKey(items[8].key, *KeyNamed("F1")));
  EXPECT_FALSE(items[9].at);
  EXPECT_EQ(items[9].line, 4);
  // A plain key script holds none of them.
  EXPECT_EQ(std::get<KeyScript>(ParseKeyScript("N <wait 2> \"AB\"")).recordingLine, 0);
}

TEST(RecordingItems, BadOnesAreRefusedAtTheirToken) {
  const struct {
    const char* text;
    const char* token;
  } cases[] = {
      {"<clock 1.2345678>", "1.2345678"},        // more than a microsecond's decimals
      {"<clock 1 x>", "x"},                       // neither a reading nor -
      {"<check 0000000G>", "<check 0000000G>"},   // not hexadecimal
      {"<at 2> <snap s>", "<snap s>"},            // <at T> stands before a key
      {"<at 2> <wait 1> A", "<wait 1>"},          // a wait and a time for one key
      {"<wait 1> <clock 2>", "2"},                // a clock reading takes no wait
      {"<file OTHER.DAT none>", "<file OTHER.DAT none>"},
      {"<time-of-day 86400>", "<time-of-day 86400>"},
      {"<key 1 2 8 0>", "<key 1 2 8 0>"},         // no such flag
  };
  for (const auto& c : cases) {
    auto parsed = ParseKeyScript(c.text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.text;
    EXPECT_EQ(std::get<ScriptError>(parsed).token, c.token) << c.text;
  }
}

TEST(RecordingItems, ClockValuesAndKeysComeBackAsTheyWere) {
  for (double s : {0.0, 1e-6, 0.1, 12.345678, 86399.999999, 123456.000001}) {
    const double onGrid = std::ceil(s * 1e6) / 1e6;
    EXPECT_EQ(ParseClockValue(ClockText(onGrid)), onGrid) << s;
  }
  // Every key a host can press, named or not, is written so it reads back.
  std::vector<PhysicalKey> keys;
  for (const NamedKey& named : kNamedKeys) {
    keys.push_back(named.key);
    keys.push_back(HostPress(named, true, true, true));
  }
  for (char c = ' '; c < 127; ++c)
    if (auto key = KeyForCharacter(c)) keys.push_back(*key);
  for (const PhysicalKey& key : keys) {
    const std::string token = KeyToken(key);
    auto parsed = ParseKeyScript(token);
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << token;
    const std::vector<ScriptItem> items = ScriptItems(std::get<KeyScript>(parsed));
    ASSERT_EQ(items.size(), 1u) << token;
    EXPECT_TRUE(SameKey(items[0].key, key)) << token;
  }
}

// A game recorded through the recorder (here over the headless host, on its
// virtual clock) and a folder holding its puzzle file.
class RecordedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir_ / "SPINWORD.DAT");
    auto parsed = ParseKeyScript(
        "N N 1 \"ANN\" <Enter> <wait 6> <F1> <wait 4> T <wait 3> <F2> <wait 1> E <wait 3>"
        "<F1> <wait 22> <F5> <wait 4> <F3> \"A GUESS\" <Enter> <wait 5>");
    HeadlessHost host(std::get<KeyScript>(std::move(parsed)), 51234.5678, 7200);
    std::string error;
    std::unique_ptr<Recorder> recorder = Recorder::Create(host, recording_, dir_.path(), &error);
    ASSERT_TRUE(recorder) << error;
    spin::Program program(*recorder, dir_.path());
    spin::Run(program);
    recorder->Finish(program.machine.screen);
    screen_ = ScreenText(program.machine.screen);
    text_ = ReadFile(recording_);
  }
  // The line that holds `token` after `from`, 1-based.
  int LineOf(const std::string& token, size_t from = 0) const {
    const size_t at = text_.find(token, from);
    return at == std::string::npos ? -1
                                   : 1 + static_cast<int>(std::count(text_.begin(),
                                                                     text_.begin() + at, '\n'));
  }

  TempDir dir_, out_;
  std::filesystem::path recording_ = out_ / "game.rec";
  std::string text_, screen_;
};

TEST_F(RecordedGame, ReplaysToTheSameScreenOnACopyOfItsFiles) {
  // The recording names the folder and its files, and has the keys in order.
  EXPECT_NE(text_.find("<dir " + dir_.path().string() + ">"), std::string::npos);
  EXPECT_NE(text_.find("<file CHAMP.DAT none>"), std::string::npos);
  EXPECT_LT(LineOf("> <F1>"), LineOf("> T"));
  const std::string before = ReadFile(dir_ / "SPINWORD.DAT");
  const Result r = RunProgram("--headless --replay " + recording_.string() + " --screen-text " +
                               (out_ / "end.txt").string(),
                           out_ / "errors");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadFile(out_ / "end.txt"), screen_);
  // It played on a copy: the recorded folder is as it was.
  EXPECT_EQ(ReadFile(dir_ / "SPINWORD.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "CHAMP.DAT"));
}

TEST_F(RecordedGame, AnEditedKeyIsCaughtAtThatKey) {
  // The letter T called after the spin becomes an S.
  const size_t at = text_.find("> T\n");
  ASSERT_NE(at, std::string::npos);
  const int line = LineOf("> T\n");
  std::string edited = text_;
  edited[at + 2] = 'S';
  std::ofstream(out_ / "edited.rec", std::ios::binary) << edited;
  const Result r = RunProgram("--headless --replay " + (out_ / "edited.rec").string(), out_ / "errors");
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(r.errors.find("the last key given was S at line " + std::to_string(line)),
            std::string::npos)
      << r.errors;
}

TEST_F(RecordedGame, AnotherPuzzleFileIsCaughtAtTheKeyThatStartsTheGame) {
  TempDir other;
  testing::WritePuzzleFile(other / "SPINWORD.DAT", {{"ANIMALS", "BROWN BEAR"}});
  const Result r = RunProgram("--headless --replay " + recording_.string() + " --dir " +
                               other.path().string(),
                           out_ / "errors");
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_NE(r.errors.find("SPINWORD.DAT is not the recorded one"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("the last key given was <Enter> at line " +
                          std::to_string(LineOf("<Enter>"))),
            std::string::npos)
      << r.errors;
}

TEST_F(RecordedGame, ARecordingCutShortReplaysUpToItsLastKey) {
  // As a killed program leaves it: whole lines up to a key.
  const size_t f5 = text_.find("<F5>");
  ASSERT_NE(f5, std::string::npos);
  std::ofstream(out_ / "cut.rec", std::ios::binary) << text_.substr(0, text_.find('\n', f5) + 1);
  const Result r = RunProgram("--headless --replay " + (out_ / "cut.rec").string(), out_ / "errors");
  EXPECT_EQ(r.status, 0) << r.errors;
  // A plain key script run refuses a recording.
  const Result plain =
      RunProgram("--headless --dir " + dir_.path().string() + " --keys " + recording_.string(),
              out_ / "errors");
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.errors.find("play it back with --replay"), std::string::npos) << plain.errors;
}

}  // namespace
}  // namespace spin
