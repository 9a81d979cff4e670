// Whole games from the title to the end of the program, the top ten and its
// file, the puzzles a run plays, and the files a game refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "data/champions.h"
#include "file_faults.h"
#include "frontends/headless/dumps.h"
#include "frontends/headless/state_dump.h"
#include "game_table.h"
#include "screens/game/board.h"

namespace spin {
namespace {

using testing::Cells;
using testing::PlayFrom;
using testing::RunScript;
using testing::ScriptedRun;
using testing::TableSetup;
using testing::TempDir;
using testing::Words;

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Record n (1-11) of a champions file: its name and score, trailing blanks
// of the name removed.
std::pair<std::string, std::string> Champion(const std::string& bytes, int n) {
  const std::string record = bytes.substr((n - 1) * kChampionRecordSize, kChampionRecordSize);
  std::string name = record.substr(0, kChampionNameWidth);
  name.erase(name.find_last_not_of(' ') + 1);
  return {name, record.substr(kChampionNameWidth)};
}

// Six records of the same phrase: every guess is right, whichever is drawn.
const std::vector<std::pair<std::string, std::string>> kSamePhrase = {
    {"ONE", "HELLO WORLD"},  {"TWO", "HELLO WORLD"},  {"THREE", "HELLO WORLD"},
    {"FOUR", "HELLO WORLD"}, {"FIVE", "HELLO WORLD"}, {"SIX", "HELLO WORLD"}};

// Three players, five rounds won by guessing, the standings and the top
// ten; again with the same players, a round won and a quit; then the end.
constexpr const char* kTwoGames =
    "N N 3 \"ANN\" <Enter> \"BOB\" <Enter> \"CY\" <Enter>\n"
    // Round 1, ANN: the subtotals, the sound off and on, a stray key.
    "<F5> <wait 3.5> <F4> <F4> Q <F3> \"HELLO WORLD\" <Enter> <snap round1> X\n"
    "<F3> \"HELLO WORLD\" <Enter> X\n"                                 // round 2, BOB
    "<F3> \"HELLO WORLD\" <Enter> X\n"                                 // round 3, CY
    "<F3> \"HELLO WORLD\" <Enter> X\n"                                 // round 4, ANN
    "<F3> \"HELLO WORLD\" <Enter> <snap round5> X <snap standings>\n"  // round 5, BOB
    "X <snap top> Q y <snap again>\n"
    // The second game: ANN wins round 1, then BOB quits in round 2.
    "<F3> \"HELLO WORLD\" <Enter> X <F6> <snap standings2> X <snap top2> N\n";

ScriptedRun PlayTwoGames(const std::filesystem::path& dir, double clock = 43200) {
  testing::WritePuzzleFile(dir / "SPINWORD.DAT", kSamePhrase);
  EXPECT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), "");
  return RunScript(kTwoGames, dir, std::nullopt, Phase::ProgramStart, clock);
}

TEST(WholeGame, ThreePlayersFiveRoundsThenAgainAndOut) {
  TempDir dir;
  ScriptedRun run = PlayTwoGames(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Phase(), "ProgramExit");
  // The program ended in the text mode, the keyboard as it found it.
  EXPECT_EQ(run.program->machine.screen.mode, ScreenMode::Text);
  EXPECT_EQ(run.program->machine.keyboard.shiftState, 0);

  EXPECT_NE(run.snaps["round1"].find("Congratulations!! ANN you have won $ 200"),
            std::string::npos);
  EXPECT_NE(run.snaps["round5"].find("Congratulations!! BOB you have won $ 200"),
            std::string::npos);
  // Rounds went to ANN, BOB, CY, ANN, BOB: a tie at $400, which ANN wins.
  EXPECT_EQ(run.SnapRow("standings", 9), "After  5  rounds the standings are:");
  EXPECT_EQ(run.SnapRow("standings", 12), "ANN            BOB            CY");
  EXPECT_EQ(run.SnapRow("standings", 13), "    $400           $400           $200");
  EXPECT_EQ(run.SnapRow("standings", 16), "ANN Wins!!!");
  // The top ten: ANN first, the cleared list's entries after.
  EXPECT_EQ(Cells(run.SnapRow("top", 5), 33, 16), "TOP TEN WHEELERS");
  EXPECT_EQ(Cells(run.SnapRow("top", 11), 13, 2), " 1");
  EXPECT_EQ(Cells(run.SnapRow("top", 11), 25, 36), "ANN" + std::string(27, ' ') + "   400");
  EXPECT_EQ(Cells(run.SnapRow("top", 12), 25, 36), "PLAYER 2" + std::string(22, ' ') + "     0");
  EXPECT_EQ(Cells(run.SnapRow("top", 20), 12, 3), " 10");
  EXPECT_EQ(Cells(run.SnapRow("top", 25), 26, 28), "     Play again (y/n) ?     ");
  // A new game: the same names, nothing won, round 1.
  const std::string nameRow = run.SnapRow("again", kNameRow);
  EXPECT_EQ(Cells(nameRow, 18, 3) + Cells(nameRow, 40, 3) + Cells(nameRow, 62, 2), "ANNBOBCY");
  EXPECT_EQ(Cells(run.SnapRow("again", kHubRow), 63, 10), " Round  1 ");
  EXPECT_EQ(run.SnapRow("standings2", 9), "After  1  rounds the standings are:");
  EXPECT_EQ(run.SnapRow("standings2", 13), "    $200             $0             $0");
  EXPECT_EQ(run.SnapRow("standings2", 16), "ANN Wins!!!");

  // ANN's 400 and 200 lead the file; record 11 keeps the latest winner.
  const std::string bytes = FileBytes(dir / "CHAMP.DAT");
  ASSERT_EQ(bytes.size(), 11u * kChampionRecordSize);
  EXPECT_EQ(Champion(bytes, 1), std::make_pair(std::string("ANN"), std::string("   400")));
  EXPECT_EQ(Champion(bytes, 2), std::make_pair(std::string("ANN"), std::string("   200")));
  EXPECT_EQ(Champion(bytes, 11), std::make_pair(std::string("ANN"), std::string("   200")));
  std::set<std::string> names;
  for (int n = 3; n <= 10; ++n) names.insert(Champion(bytes, n).first);
  EXPECT_EQ(names.size(), 8u);
}

TEST(WholeGame, TheSameScriptAndClockGiveTheSameRun) {
  auto dumps = [](double clock) {
    TempDir dir;
    ScriptedRun run = PlayTwoGames(dir.path(), clock);
    EXPECT_EQ(WriteWav(run.host->Synth(), run.host->Elapsed(), dir / "run.wav"), "");
    return std::make_tuple(run.Screen(), StateJson(*run.program, run.Phase()),
                           FileBytes(dir / "run.wav"), FileBytes(dir / "CHAMP.DAT"),
                           run.program->game.usedPuzzles);
  };
  const auto first = dumps(51234.56);
  EXPECT_TRUE(first == dumps(51234.56));
  // Another time of day draws other puzzles.
  EXPECT_NE(std::get<4>(first), std::get<4>(dumps(7000)));
}

TEST(Puzzles, EachIsPlayedOnceThenAFreshRoundOfThemBegins) {
  // Ten rounds of two games from files of one, two and three puzzles: no
  // round waits for an unplayed puzzle that is not there, none repeats
  // before all have been played, and a fresh round of them never begins
  // with the one just played.
  for (int count = 1; count <= 3; ++count) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> records;
    for (int n = 1; n <= count; ++n)
      records.push_back({"CATEGORY " + std::to_string(n), "HELLO WORLD"});
    testing::WritePuzzleFile(dir / "SPINWORD.DAT", records);
    std::string script = "N N 1 \"ANN\" <Enter> ";
    for (int round = 1; round <= 10; ++round) {
      script += "<snap r" + std::to_string(round) + "> <F3> \"HELLO WORLD\" <Enter> X ";
      if (round == 5) script += "X X y ";  // the standings, the top ten, play again
    }
    ScriptedRun run = RunScript(script + "X X N", dir.path());
    SCOPED_TRACE(std::to_string(count) + " puzzles");
    EXPECT_EQ(run.Phase(), "ProgramExit");
    std::vector<std::string> played;
    for (int round = 1; round <= 10; ++round)
      played.push_back(Cells(run.SnapRow("r" + std::to_string(round), kCategoryRow), 35, 10));
    for (int round = 1; round <= 10; ++round) {
      const int cycleStart = (round - 1) / count * count;
      for (int before = cycleStart; before < round - 1; ++before)
        EXPECT_NE(played[round - 1], played[before]) << "round " << round;
      if (count > 1 && round > 1) {
        EXPECT_NE(played[round - 1], played[round - 2]) << round;
      }
    }
    EXPECT_LE(run.program->game.usedPuzzles.size(), static_cast<size_t>(count));
  }
}

TEST(GameStart, AFileWithoutPuzzlesIsRefused) {
  TempDir dir;
  std::ofstream(dir / "SPINWORD.DAT").close();
  ScriptedRun run = RunScript("N N 1 \"ANN\" <Enter>", dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.program->machine.screen.mode, ScreenMode::Text);
  EXPECT_EQ(run.Row(2), "SPINWORD.DAT file has no puzzles to run this program.");
}

// A file cut short in its last record: the missing bytes play as the blanks
// that fill a field, not as tiles no key reveals, and the file stays as it is.
TEST(GameStart, ALastRecordCutShortPlaysAsIfFilledWithBlanks) {
  TempDir dir;
  const std::string cut = "PHRASE" + std::string(14, ' ') + "A LONGER PUZZLE";  // 25 bytes short
  std::ofstream(dir / "SPINWORD.DAT", std::ios::binary) << cut;
  const char* start = "N N 1 \"ANN\" <Enter>";
  ScriptedRun board = RunScript(start, dir.path(), Phase::AwaitCommand);
  EXPECT_EQ(board.program->game.puzzleText, "A LONGER PUZZLE");
  EXPECT_EQ(board.program->game.hiddenConsonants, 8);  // L N G R P Z Z L
  EXPECT_EQ(board.program->game.hiddenVowels, 5);
  ScriptedRun guessed = RunScript(std::string(start) + " <F3> \"A LONGER PUZZLE\" <Enter>",
                                  dir.path(), Phase::WinRound);
  EXPECT_EQ(guessed.Phase(), "WinRound");
  EXPECT_EQ(FileBytes(dir / "SPINWORD.DAT"), cut);
}

// A line of the top ten from the name's column to the score's end.
std::string Entry(const std::string& name, const std::string& score) {
  return name + std::string(30 - name.size(), ' ') + score;
}

// The end of a game whatever state CHAMP.DAT is in: the list is shown, the
// players are asked to play again, and the file keeps what it can.
TEST(TopTen, TheGameGoesOnWhateverTheChampionsFile) {
  enum Kind { Missing, Short, ReadOnly, Folder };
  struct Case {
    Kind kind;
    float total;
    std::string first, second;  // rows 11 and 12: names and scores
    bool saved;
  } cases[] = {
      {Missing, 5000, Entry("ANN", "  5000"), Entry("", "      "), true},
      {Short, 123456, Entry("ANN", "123456"), Entry("PLAYER 1", "     0"), true},
      {ReadOnly, 5000, Entry("ANN", "  5000"), Entry("PLAYER 2", "     0"), false},
      {Folder, 750, Entry("ANN", "   750"), Entry("", "      "), false},
  };
  for (const Case& c : cases) {
    if (c.kind == ReadOnly && ::geteuid() == 0) continue;  // the superuser writes anyway
    TableSetup setup;
    std::filesystem::path champ;
    setup.prepare = [&](Program& p) {
      p.game.players[1].gameTotal = c.total;
      champ = p.ChampionsPath();
      switch (c.kind) {
        case Missing: break;
        case Short: {
          // Record 1 whole and a piece of record 2.
          std::ofstream(champ, std::ios::binary) << "PLAYER 1                 0PLAYER";
          break;
        }
        case ReadOnly:
          ASSERT_EQ(Words(WriteDefaultChampions(champ)), "");
          std::filesystem::permissions(champ, std::filesystem::perms::owner_read);
          break;
        case Folder: std::filesystem::create_directory(champ); break;
      }
    };
    auto t = PlayFrom(setup, Phase::AwaitCommand, "<F6> X");
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(t->run.Phase(), "GameEnd");
    EXPECT_EQ(Cells(t->run.Row(11), 25, 36), c.first);
    EXPECT_EQ(Cells(t->run.Row(12), 25, 36), c.second);
    EXPECT_EQ(Cells(t->run.Row(25), 26, 28), "     Play again (y/n) ?     ");
    const std::string notice = t->run.Row(27);
    EXPECT_EQ(notice.find("could not be saved") != std::string::npos, !c.saved) << notice;
    if (c.saved) {
      const std::string bytes = FileBytes(champ);
      ASSERT_EQ(bytes.size(), 11u * kChampionRecordSize);
      EXPECT_EQ(Champion(bytes, 1).first, "ANN");
      EXPECT_EQ(Champion(bytes, 11).second, c.total >= 100000 ? "123456" : "  5000");
      // Records the file lacked are blank, not zero bytes.
      EXPECT_EQ(bytes.find('\0'), std::string::npos);
    }
  }
}

TEST(TopTen, AWinnerWithNothingLeavesTheListAsItWas) {
  TableSetup setup;
  std::filesystem::path champ;
  setup.prepare = [&](Program& p) {
    champ = p.ChampionsPath();
    ASSERT_EQ(Words(WriteDefaultChampions(champ)), "");
  };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F6> X");
  const std::string bytes = FileBytes(champ);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(Champion(bytes, n).first, "PLAYER " + std::to_string(n));
  EXPECT_EQ(Champion(bytes, 11), std::make_pair(std::string("ANN"), std::string("     0")));
  EXPECT_EQ(Cells(t->run.Row(11), 25, 8), "PLAYER 1");
}

}  // namespace
}  // namespace spin
