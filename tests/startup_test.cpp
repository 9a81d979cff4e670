// The start-up flow as a player sees it: the title questions, their key
// rules, the instruction pages, the names and the missing-file path.
#include <gtest/gtest.h>

#include "scripted_run.h"

namespace spin {
namespace {

using testing::RunScript;
using testing::TempDir;

// With no keys the run stops at the first question with status 0. Caps Lock is on in the keyboard
// while savedShiftFlags stays 0; ProgramExit brings the keyboard back to that value.
TEST(TitleScreen, ShowsTheTitleAndTheFirstQuestion) {
  TempDir dir;
  auto run = RunScript("", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Phase(), "InstructionsPrompt");
  EXPECT_EQ(run.Row(1), "");
  EXPECT_EQ(run.Row(2), "SPINWORD V.1.70");
  EXPECT_EQ(run.Row(3), "for IBM PC/XT/AT and Compatibles");
  EXPECT_EQ(run.Row(8), "Do you want instructions (Y/N) ?");
  const Screen& s = run.program->machine.screen;
  EXPECT_EQ(s.mode, ScreenMode::Text);
  // Row() strips trailing blanks, so only the cell can show the blank printed after the
  // 32-character line.
  EXPECT_EQ(s.Cell(3, 33).ch, ' ');  // the trailing blank is printed
  EXPECT_EQ(s.Cell(2, 1).fg, 7);
  EXPECT_EQ(s.Cell(2, 1).bg, 1);
  EXPECT_EQ(s.Cell(25, 80).bg, 1);
  EXPECT_TRUE(s.cursorVisible);
  // The question on row 8 is 32 characters long, so the cursor waits just after its "?".
  EXPECT_EQ(s.cursorRow, 8);
  EXPECT_EQ(s.cursorCol, 33);
  EXPECT_EQ(run.program->machine.keyboard.shiftState, shiftbit::kCapsLock);
  EXPECT_EQ(run.program->game.savedShiftFlags, 0);
}

// Each case gets its own directory. Any key other than a capital Y or N, or a digit from 1 to 3 at
// the last question, leaves row 8 as it was. After "2" the phase is still PlayersPrompt, because
// the names come next.
TEST(TitleScreen, QuestionsTakeOnlyCapitalYAndN) {
  struct Case {
    const char* script;
    const char* phase;
    const char* row8;
  } cases[] = {
      {"y n <Enter> <F1> X", "InstructionsPrompt", "Do you want instructions (Y/N) ?"},
      {"N", "EditorPrompt", "Do you want to edit the puzzles ?"},
      {"N y n 7 <Esc>", "EditorPrompt", "Do you want to edit the puzzles ?"},
      {"N N", "PlayersPrompt", "How many players are there (1-3) ?"},
      {"N N 0 4 A <F1> <Up>", "PlayersPrompt", "How many players are there (1-3) ?"},
      {"N N 2", "PlayersPrompt", "How many players are there (1-3) ? 2"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto run = RunScript(c.script, dir.path());
    EXPECT_EQ(run.Phase(), c.phase) << c.script;
    EXPECT_EQ(run.Row(8), c.row8) << c.script;
  }
}

// The run stops at GameStart through `until`. Player 2 answers with Enter alone and gets an empty
// name. CAROL's answer appears on the screen with its leading blanks, but it is stored trimmed.
// The questions sit on every second row from row 11.
TEST(TitleScreen, NamesAreAskedInTurn) {
  TempDir dir;
  auto run = RunScript("N N 3 \"ANN\" <Enter> <Enter> \"  CAROL  \" <Enter>", dir.path(),
                       Phase::GameStart);
  EXPECT_EQ(run.Row(8), "How many players are there (1-3) ? 3");
  EXPECT_EQ(run.Row(9), "");
  EXPECT_EQ(run.Row(10), "");
  EXPECT_EQ(run.Row(11), "Player 1 what is your name ? ANN");
  EXPECT_EQ(run.Row(13), "Player 2 what is your name ?");
  EXPECT_EQ(run.Row(15), "Player 3 what is your name ?   CAROL");
  const GameState& g = run.program->game;
  EXPECT_EQ(g.numberOfPlayers, 3);
  EXPECT_EQ(g.players[1].name, "ANN");
  EXPECT_EQ(g.players[2].name, "");
  EXPECT_EQ(g.players[3].name, "CAROL");
}

// The name is cut to 20 characters. Seats beyond the number of players hold ten blanks, not the
// empty name a bare Enter gives.
TEST(TitleScreen, AbsentPlayersKeepTenBlanksAndLongNamesAreCut) {
  TempDir dir;
  auto run =
      RunScript("N N 1 \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" <Enter>", dir.path(), Phase::GameStart);
  const GameState& g = run.program->game;
  EXPECT_EQ(g.players[1].name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(g.players[2].name, std::string(10, ' '));
  EXPECT_EQ(g.players[3].name, std::string(10, ' '));
}

// The 29-column question plus 51 characters fills row 11 to column 80. The wrap to the next row
// adds no second blank row, so player 2's question stays on row 13.
TEST(TitleScreen, ANameThatEndsInTheLastColumnLeavesNoEmptyRow) {
  TempDir dir;
  const std::string name(51, 'A');  // the question takes 29 columns
  auto run =
      RunScript("N N 2 \"" + name + "\" <Enter> \"BOB\" <Enter>", dir.path(), Phase::GameStart);
  EXPECT_EQ(run.Row(11), "Player 1 what is your name ? " + name);
  EXPECT_EQ(run.Row(12), "");
  EXPECT_EQ(run.Row(13), "Player 2 what is your name ? BOB");
}

// An unquoted comma brings "Redo from start" and a "? " prompt on the next row. The <Quote> keys
// type the quotes, and the quoted answer is stored with its comma but without the quotes.
TEST(TitleScreen, ACommaNeedsQuotes) {
  TempDir dir;
  auto run = RunScript("N N 1 \"SMITH, JO\" <Enter> <Quote> \"SMITH, JO\" <Quote> <Enter>",
                       dir.path(), Phase::GameStart);
  EXPECT_EQ(run.Row(11), "Player 1 what is your name ? SMITH, JO");
  EXPECT_EQ(run.Row(12), "Redo from start");
  EXPECT_EQ(run.Row(13), "? \"SMITH, JO\"");
  EXPECT_EQ(run.program->game.players[1].name, "SMITH, JO");
}

// Each page is reached by its own run from the start in the same directory. F10, Esc and Enter
// each close a page. The last prompt is 34 characters long, so the cursor ends at column 35.
TEST(Instructions, ThreePagesEachClosedByOneKey) {
  TempDir dir;
  auto page1 = RunScript("Y", dir.path());
  EXPECT_EQ(page1.Row(1), "               SPINWORD V.1.70");
  EXPECT_EQ(page1.Row(19), "Press any key to continue...");
  auto page2 = RunScript("Y <F10>", dir.path());
  EXPECT_EQ(page2.Row(4), "");
  EXPECT_EQ(page2.Row(20), "Press any key to continue...");
  EXPECT_EQ(page2.Row(16)[0], ' ');
  auto page3 = RunScript("Y <F10> <Esc>", dir.path());
  EXPECT_EQ(page3.Row(21), "Have Fun!!");
  EXPECT_EQ(page3.Row(23), "Press any key to start the game...");
  EXPECT_EQ(page3.program->machine.screen.cursorRow, 23);
  EXPECT_EQ(page3.program->machine.screen.cursorCol, 35);
  auto after = RunScript("Y <F10> <Esc> <Enter>", dir.path());
  EXPECT_EQ(after.Phase(), "EditorPrompt");
  EXPECT_EQ(after.Row(8), "Do you want to edit the puzzles ?");
}

// A row that starts with five blanks must have a letter or sign in its sixth place, so a
// paragraph's indent is exactly five blanks. Row 1 is skipped because the first page's title is
// centred with 15 blanks.
TEST(Instructions, EveryLineFitsAndPagesKeepTheirRows) {
  TempDir dir;
  for (const char* script : {"Y", "Y X", "Y X X"}) {
    auto run = RunScript(script, dir.path());
    for (int r = 1; r <= 25; ++r) EXPECT_LE(run.Row(r).size(), 80u) << script << " row " << r;
    // A paragraph's first line is indented by five blanks, the others are not.
    for (int r = 2; r <= 24; ++r) {
      std::string row = run.Row(r);
      if (row.rfind("     ", 0) == 0) {
        EXPECT_NE(row[5], ' ') << script << " row " << r;
      }
    }
  }
}

// Both cases end the run with status 1 at GameStart, in text mode, with the message on row 2. The
// prepare function shapes the directory before the run.
TEST(GameStart, WithoutAUsablePuzzleFileTheProgramEndsWithItsMessage) {
  struct Case {
    const char* what;
    void (*prepare)(const std::filesystem::path& dir);
    const char* message;
  } cases[] = {
      {"missing", [](const std::filesystem::path&) {},
       "SPINWORD.DAT file not found to run this program."},
      {"a folder",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directory(dir / "SPINWORD.DAT");
       },
       "SPINWORD.DAT could not be opened: SPINWORD.DAT is a folder, not a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.prepare(dir.path());
    auto run = RunScript("N N 1 \"ANN\" <Enter> <wait 1> <snap splash>", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.program->endMessage, c.message);
    EXPECT_EQ(run.Phase(), "GameStart");
    EXPECT_EQ(run.program->machine.screen.mode, ScreenMode::Text);
    EXPECT_EQ(run.Row(1), "");
    EXPECT_EQ(run.Row(2), c.message);
    // Caps Lock stays on: nothing else is restored.
    EXPECT_EQ(run.program->machine.keyboard.shiftState, shiftbit::kCapsLock);
  }
}

// The snap at 2.9 s still shows the splash, and Elapsed of at least 3.0 shows the run went on for
// the full three seconds. In the second run, a key after 1 s returns to text mode with under 1.5 s
// elapsed.
TEST(GameStart, TheSplashShowsForThreeSecondsAndAKeyEndsItEarly) {
  TempDir dir;
  auto during = RunScript("N N 1 \"ANN\" <Enter> <wait 2.9> <snap splash>", dir.path());
  const std::string& splash = during.snaps.at("splash");
  EXPECT_NE(splash.find("\n\n\n\n\n                                Setting up...\n"),
            std::string::npos)
      << splash;
  EXPECT_NE(splash.find("\n                               SPINWORD V.1.70\n"), std::string::npos)
      << splash;
  EXPECT_GE(during.host->Elapsed(), 3.0);
  auto early = RunScript("N N 1 \"ANN\" <Enter> <wait 1> X", dir.path());
  EXPECT_EQ(early.program->machine.screen.mode, ScreenMode::Text);
  EXPECT_LT(early.host->Elapsed(), 1.5);
}

// The run starts directly at ProgramExit with no keys. The shift state ends at 0, the value that
// savedShiftFlags holds in a fresh game.
TEST(ProgramExit, RestoresTheTextModeAndTheSavedShiftFlags) {
  TempDir dir;
  auto run = RunScript("", dir.path(), std::nullopt, Phase::ProgramExit);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Phase(), "ProgramExit");
  const Screen& s = run.program->machine.screen;
  EXPECT_EQ(s.mode, ScreenMode::Text);
  EXPECT_EQ(s.palette, Palette::Standard());
  EXPECT_EQ(s.Cell(1, 1).bg, 0);
  EXPECT_EQ(run.program->machine.keyboard.shiftState, 0);
}

}  // namespace
}  // namespace spin
