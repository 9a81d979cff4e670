// Recording a game and playing it back: the recording's items, a game
// recorded through the recorder and replayed by the program from the file
// alone, a recording whose data file or key was changed, caught where it
// leaves the recording, and a recording whose file refuses writing for a
// while. The same played in the real window is in window_record_test.cpp;
// the files a replay reads and writes are in replay_files_test.cpp.
#include "recording/recording.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <variant>

#include "data/champions.h"
#include "file_faults.h"
#include "machine/keys.h"
#include "machine/printable.h"
#include "recorded_game.h"
#include "recording/base64.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::FiveRounds;
using testing::ReadBytes;
using testing::RecordGame;
using testing::TempDir;
using testing::Words;
using testing::WriteBytes;

struct Result {
  int status = -1;
  std::string errors;
};

// The program with `args`, run in `cwd`; its exit status and standard error.
Result RunProgram(const std::string& args, const std::filesystem::path& errors,
                  const std::filesystem::path& cwd = ".") {
  Result r;
  const int status = std::system(("cd '" + cwd.string() + "' && " + SPINWORD_BINARY + " " + args +
                                  " 2>'" + errors.string() + "'")
                                     .c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.errors = ReadBytes(errors);
  return r;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The files in a folder, hidden ones too.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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
  EXPECT_FALSE(items[2].size);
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

// A data file as the recorder writes it: its fingerprint and size, then its
// bytes in base64, `perLine` bytes a line.
std::string FileItems(const std::string& name, const std::string& bytes, size_t perLine = 57) {
  std::string text =
      "<file " + name + " " + FingerprintOf(bytes) + " " + std::to_string(bytes.size()) + ">\n";
  for (size_t at = 0; at < bytes.size(); at += perLine)
    text += "<data " + ToBase64(bytes.substr(at, perLine)) + ">\n";
  return text;
}

TEST(RecordingItems, ADataFileIsReadBackWholeFromItsDataLines) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  const std::string text = "<time-of-day 1>\n" + FileItems("SPINWORD.DAT", bytes) +
                           FileItems("CHAMP.DAT", "") + "<clock 0.5>\n";
  auto read = ReadRecording(text);
  ASSERT_TRUE(std::holds_alternative<Recording>(read)) << std::get<ScriptError>(read).message;
  const Recording& r = std::get<Recording>(read);
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].bytes, bytes);
  EXPECT_EQ(r.files[1].bytes, "");
  EXPECT_TRUE(r.HoldsItsFiles());
  EXPECT_FALSE(r.folder);
  // A file named by its fingerprint alone is not held.
  auto older = ReadRecording("<time-of-day 1> <file SPINWORD.DAT 0123456789abcdef>\n");
  EXPECT_FALSE(std::get<Recording>(older).HoldsItsFiles());
}

TEST(RecordingItems, Base64ComesBackAsItWasAndOnlyOneTextMeansIt) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)})
    EXPECT_EQ(FromBase64(ToBase64(bytes)), bytes) << ToBase64(bytes);
  EXPECT_EQ(ToBase64("ab"), "YWI=");
  // Not base64: a length that is no multiple of 4, a character outside the
  // alphabet, a fill in the middle, bits left over after the last byte.
  for (const char* text : {"YWI", "YW*=", "Y=I=", "YW==YWI=", "YWJ=", "YR=="})
    EXPECT_FALSE(FromBase64(text)) << text;
}

TEST(RecordingItems, BadOnesAreRefusedAtTheirToken) {
  const std::string five = FingerprintOf("12345");
  const struct {
    std::string text;
    std::string token;
  } cases[] = {
      {"<clock 1.2345678>", "1.2345678"},        // more than a microsecond's decimals
      {"<clock 1 x>", "x"},                      // neither a reading nor -
      {"<check 0000000G>", "<check 0000000G>"},  // not hexadecimal
      {"<at 2> <snap s>", "<snap s>"},           // <at T> stands before a key
      {"<at 2> <wait 1> A", "<wait 1>"},         // a wait and a time for one key
      {"<wait 1> <clock 2>", "2"},               // a clock reading takes no wait
      {"<file OTHER.DAT none>", "<file OTHER.DAT none>"},
      {"<time-of-day 86400>", "<time-of-day 86400>"},
      {"<key 1 2 8 0>", "<key 1 2 8 0>"},  // no such flag
      // A file's bytes: data with no file before it, data that is not
      // base64, more data than the size, a file cut short by the next item or
      // by the end, bytes that do not make the fingerprint, a size no such
      // file can have, a size for a file that was not read.
      {"<data MTIz>", "<data MTIz>"},
      {"<file CHAMP.DAT " + five + " 5> <data MTI*>", "<data MTI*>"},
      {"<file CHAMP.DAT " + five + " 5> <data MTIzNDU2>", "<data MTIzNDU2>"},
      {"<file CHAMP.DAT " + five + " 5> <data MTIz> <clock 1>", "<clock 1>"},
      {"<file CHAMP.DAT " + five + " 5> <data MTIz> A", "A"},
      {"<file CHAMP.DAT " + five + " 5> <data MTIz>", ""},
      {"<file CHAMP.DAT " + five + " 5> <data MTIzNDY=>", "<data MTIzNDY=>"},
      {"<file CHAMP.DAT " + five + " 0>", "<file CHAMP.DAT " + five + " 0>"},
      {"<file CHAMP.DAT " + five + " 287>", "<file CHAMP.DAT " + five + " 287>"},
      {"<file SPINWORD.DAT " + five + " 1966050>", "<file SPINWORD.DAT " + five + " 1966050>"},
      {"<file CHAMP.DAT unread 5>", "<file CHAMP.DAT unread 5>"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseKeyScript(c.text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.text;
    EXPECT_EQ(std::get<ScriptError>(parsed).token, Printable(c.token)) << c.text;
  }
  // The largest files the game takes are taken (and then owed).
  for (const std::string& ok :
       {"<file CHAMP.DAT " + five + " 286>", "<file SPINWORD.DAT " + five + " 1966049>"}) {
    auto parsed = ParseKeyScript(ok);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed));
    EXPECT_TRUE(Has(std::get<ScriptError>(parsed).message, "bytes short of its size")) << ok;
  }
  EXPECT_EQ(CountForLength(kDataFiles[0].maxBytes), kMaxPuzzles);
  EXPECT_EQ(CountForLength(kDataFiles[0].maxBytes + 1), kMaxPuzzles + 1);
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

// A game recorded in a folder holding its puzzle file.
class RecordedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir_ / "SPINWORD.DAT");
    screen_ = RecordGame(
        "N N 1 \"ANN\" <Enter> <wait 6> <F1> <wait 4> T <wait 3> <F2> <wait 1> E <wait 3>"
        "<F1> <wait 22> <F5> <wait 4> <F3> \"A GUESS\" <Enter> <wait 5>",
        dir_.path(), recording_);
    text_ = ReadBytes(recording_);
  }
  // The line that holds `token` after `from`, 1-based.
  int LineOf(const std::string& token, size_t from = 0) const {
    const size_t at = text_.find(token, from);
    return at == std::string::npos
               ? -1
               : 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + at, '\n'));
  }

  TempDir dir_, out_;
  std::filesystem::path recording_ = out_ / "game.rec";
  std::string text_, screen_;
};

TEST_F(RecordedGame, ReplaysFromTheFileAloneAndNamesNoPathOfItsMachine) {
  // The recording holds the puzzle file, says there was no top ten, and
  // has the keys in order; the folder it was made in is named nowhere.
  EXPECT_FALSE(Has(text_, dir_.path().string())) << text_.substr(0, 300);
  EXPECT_FALSE(Has(text_, "<dir"));
  EXPECT_TRUE(Has(text_, "<file SPINWORD.DAT " + FingerprintOf(ReadBytes(dir_ / "SPINWORD.DAT")) +
                             " " + std::to_string(ReadBytes(dir_ / "SPINWORD.DAT").size()) + ">"));
  EXPECT_TRUE(Has(text_, "<file CHAMP.DAT none>"));
  EXPECT_LT(LineOf("> <F1>"), LineOf("> T"));
  // Every line is short: the puzzle file's 688 records are many lines.
  std::istringstream lines(text_);
  for (std::string line; std::getline(lines, line);) ASSERT_LE(line.size(), 120u) << line;

  // Played in a fresh folder with nothing in it, the bare command gives the
  // same screen, and leaves nothing behind; the recorded folder is as it was.
  const std::string before = ReadBytes(dir_ / "SPINWORD.DAT");
  TempDir fresh;
  const Result r =
      RunProgram("--headless --replay " + recording_.string() + " --screen-text end.txt",
                 out_ / "errors", fresh.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(ReadBytes(fresh / "end.txt"), screen_);
  EXPECT_EQ(ReadBytes(dir_ / "SPINWORD.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "CHAMP.DAT"));
}

TEST_F(RecordedGame, AnEditedKeyIsCaughtAtThatKey) {
  // The letter T called after the spin becomes an S.
  const size_t at = text_.find("> T\n");
  ASSERT_NE(at, std::string::npos);
  const int line = LineOf("> T\n");
  std::string edited = text_;
  edited[at + 2] = 'S';
  WriteBytes(out_ / "edited.rec", edited);
  const Result r =
      RunProgram("--headless --replay " + (out_ / "edited.rec").string(), out_ / "errors");
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(Has(r.errors, "the last key given was S at line " + std::to_string(line)))
      << r.errors;
}

TEST_F(RecordedGame, AnotherPuzzleFileIsCaughtAtTheKeyThatStartsTheGame) {
  TempDir other;
  testing::WritePuzzleFile(other / "SPINWORD.DAT", {{"ANIMALS", "BROWN BEAR"}});
  const Result r =
      RunProgram("--headless --replay " + recording_.string() + " --dir " + other.path().string(),
                 out_ / "errors");
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_TRUE(Has(r.errors, "SPINWORD.DAT is not the recorded one")) << r.errors;
  EXPECT_TRUE(
      Has(r.errors, "the last key given was <Enter> at line " + std::to_string(LineOf("<Enter>"))))
      << r.errors;
}

TEST_F(RecordedGame, ARecordingCutShortReplaysUpToItsLastWholeLine) {
  // As a killed program leaves it: whole lines up to a key; and as a full
  // disk may leave it, a line cut in the middle, which is left out.
  const size_t f5 = text_.find("<F5>");
  ASSERT_NE(f5, std::string::npos);
  const size_t end = text_.find('\n', f5) + 1;
  const struct {
    std::string text;
    std::string said;
  } cases[] = {
      {text_.substr(0, end), ""},
      {text_.substr(0, end + 9), "spinword: --replay: the recording's last line, line " +
                                     std::to_string(LineOf("<F5>") + 1) +
                                     ", is cut short; the replay plays up to the line before it\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(out_ / "cut.rec", c.text);
    const Result r = RunProgram("--headless --replay " + (out_ / "cut.rec").string() + " --state " +
                                    (out_ / "state.json").string(),
                                out_ / "errors");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, c.said);
    EXPECT_TRUE(Has(ReadBytes(out_ / "state.json"), "\"phase\": \"AwaitCommand\""));
  }
  // A plain key script run refuses a recording.
  const Result plain =
      RunProgram("--headless --dir " + dir_.path().string() + " --keys " + recording_.string(),
                 out_ / "errors");
  EXPECT_EQ(plain.status, 2);
  EXPECT_TRUE(Has(plain.errors, "play it back with --replay")) << plain.errors;
}

TEST_F(RecordedGame, ReplaysStopWhereTheyAreToldAndAtADay) {
  // --until and --max-seconds stop a replay where a run stops: no
  // difference from the recording is claimed.
  const struct {
    const char* what;
    std::string text;
    std::string args;
    int status;
    std::string said;
  } cases[] = {
      {"--until", text_, " --until LetterPrompt", 0, ""},
      {"--max-seconds", text_, " --max-seconds 10", 3, ""},
      {"a key past a day",
       text_.substr(0, text_.find("<at", text_.find("<F5>") - 30)) + "<at 90000> <F5>\n", "", 3,
       "spinword: the recording is longer than a run may be (86400 seconds, a day); the replay "
       "stops there\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(out_ / "game2.rec", c.text);
    const Result r = RunProgram("--headless --replay " + (out_ / "game2.rec").string() + c.args,
                                out_ / "errors");
    EXPECT_EQ(r.status, c.status) << r.errors;
    EXPECT_EQ(r.errors, c.said);
  }
}

TEST(RecordedFiveRounds, ReplaysToTheEndInAFreshFolderAfterTheTopTenChanged) {
  TempDir dir, out, fresh;
  testing::WriteSamePhrase(dir / "SPINWORD.DAT");
  ASSERT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), "");
  const std::string champions = ReadBytes(dir / "CHAMP.DAT");
  const std::filesystem::path file = out / "game.rec";
  const std::string screen = RecordGame(FiveRounds(), dir.path(), file);
  // The winner went into the top ten: the folder is no longer as recorded.
  ASSERT_NE(ReadBytes(dir / "CHAMP.DAT"), champions);
  ASSERT_TRUE(Has(ReadBytes(file), "<file CHAMP.DAT " + FingerprintOf(champions) + " 286>"));
  std::filesystem::remove_all(dir.path());

  const Result r =
      RunProgram("--headless --replay " + file.string() + " --screen-text end.txt --state end.json",
                 out / "errors", fresh.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(ReadBytes(fresh / "end.txt"), screen);
  EXPECT_TRUE(Has(ReadBytes(fresh / "end.json"), "\"phase\": \"ProgramExit\""));
  EXPECT_EQ(FilesIn(fresh.path()), (std::vector<std::string>{"end.json", "end.txt"}));
}

TEST(RecordedGameAndImport, PuzzlesImportedAtTheTitleAreLaidOutWhereTheRecordingHasThem) {
  // As the page imports puzzles while the title's questions wait: the file
  // changes under the program, and the recording takes it in again.
  TempDir dir, out, fresh;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  const std::filesystem::path file = out / "game.rec";
  const std::string screen = RecordGame(
      "N <snap import> N 1 \"ANN\" <Enter> <wait 6> <F3> \"BROWN BEAR\" <Enter> <wait 5>",
      dir.path(), file, [&](const std::string&, Recorder& recorder) {
        testing::WritePuzzleFile(dir / "SPINWORD.DAT", {{"ANIMALS", "BROWN BEAR"}});
        recorder.DataFilesChanged();
      });
  ASSERT_TRUE(Has(screen, "ANN you have won")) << screen;
  const Result r = RunProgram("--headless --replay " + file.string() + " --screen-text end.txt",
                              out / "errors", fresh.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes(fresh / "end.txt"), screen);
}

// The recording's file refuses writing from a <snap full> on (the file may
// grow 5 bytes more, so that a line is cut in the middle) until a
// <snap free>.
class RefusedRecording : public ::testing::Test {
 protected:
  std::string Record(const std::string& script) {
    std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir_ / "SPINWORD.DAT");
    return RecordGame(
        script, dir_.path(), file_,
        [&](const std::string& snap, Recorder&) {
          if (snap == "full")
            limit_.emplace(std::filesystem::file_size(file_) + 5);
          else
            limit_.reset();
        },
        &said_);
  }
  Result Replay() {
    limit_.reset();
    return RunProgram(
        "--headless --replay " + file_.string() + " --screen-text " + (out_ / "end.txt").string(),
        out_ / "errors");
  }

  TempDir dir_, out_;
  std::filesystem::path file_ = out_ / "game.rec";
  std::optional<testing::FileSizeLimit> limit_;
  std::vector<std::string> said_;
};

TEST_F(RefusedRecording, KeepsWhatItCouldNotWriteAndWritesItWhenItCan) {
  const std::string screen = Record(
      "N N 1 \"ANN\" <Enter> <wait 6> <snap full> <F1> <wait 4> T <wait 3> <F2> <wait 1> E "
      "<snap free> <wait 3> <F1> <wait 22> <F5> <wait 4> <F3> \"A GUESS\" <Enter> <wait 5>");
  ASSERT_EQ(said_.size(), 2u);
  EXPECT_EQ(said_[0], "cannot write the recording " + file_.string() +
                          ": the file has reached the largest size allowed; the game goes on, "
                          "and what is not written is kept for when it can be");
  EXPECT_EQ(said_[1],
            "the recording " + file_.string() + " is written again; nothing of it was lost");
  // No line torn in the middle: the whole game replays.
  const Result r = Replay();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(ReadBytes(out_ / "end.txt"), screen);
}

TEST_F(RefusedRecording, ThatNeverTakesMoreReplaysUpToItsLastWholeLine) {
  Record("N N 1 \"ANN\" <Enter> <wait 6> <F1> <wait 4> T <snap full> <wait 3> <F2> <wait 1> E");
  ASSERT_EQ(said_.size(), 2u);
  EXPECT_TRUE(Has(said_[0], "cannot write the recording")) << said_[0];
  EXPECT_EQ(said_[1], "the recording " + file_.string() +
                          " could not be written to its end; it replays up to its last whole line");
  const std::string text = ReadBytes(file_);
  ASSERT_NE(text.back(), '\n');  // cut in the middle of a line
  const Result r = Replay();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(Has(r.errors, "is cut short; the replay plays up to the line before it")) << r.errors;
  // It played up to the letter called after the spin.
  EXPECT_TRUE(Has(ReadBytes(out_ / "end.txt"), "Round  1")) << ReadBytes(out_ / "end.txt");
}

}  // namespace
}  // namespace spin
