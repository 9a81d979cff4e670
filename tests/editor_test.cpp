// The puzzle editor screen by screen, driven by key scripts as a person at
// the keyboard would drive it: rows, columns, texts and the file's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "file_faults.h"
#include "puzzle_tools/puzzle_tools.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::AsUnprivileged;
using testing::FileSizeLimit;
using testing::ReadBytes;
using testing::RecordBytes;
using testing::RunScript;
using testing::ScriptedRun;
using testing::TempDir;
using testing::WriteBytes;

// "N" to the instructions, "Y" to the editor question, then `keys`.
ScriptedRun Editor(const std::string& keys, const TempDir& dir) {
  // Every run starts in a fresh script from the program's first screen, so each test replays the
  // two start-up answers before its own keys, and `dir` is the folder the run reads and writes.
  return RunScript("N Y " + keys, dir.path());
}

// Row r (1-based) of a screen's text.
std::string Line(const std::string& screen, int r) {
  // Skips r - 1 newlines to reach the row's first character; the row ends at the next newline, or
  // at the end of the text for the last row.
  size_t start = 0;
  for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// `text` starting at `column` of a screen row.
std::string At(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

// Needed because the box-drawing characters are multi-byte strings, so std::string(n, ch) cannot
// repeat them.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The three rows of a title box around `title`.
std::vector<std::string> Box(int column, const std::string& title) {
  // The width comes from the title's byte count, which matches its on-screen width only because
  // the titles used are plain ASCII; the border is then built from one "═" per title character.
  const int width = static_cast<int>(title.size());
  return {At(column, "╔" + Repeat("═", width) + "╗"), At(column, "║" + title + "║"),
          At(column, "╚" + Repeat("═", width) + "╝")};
}

void ExpectBox(const ScriptedRun& run, int column, const std::string& title) {
  const auto box = Box(column, title);
  // A title box always takes screen rows 2 to 4, so the comparison starts at row 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run.Row(2 + i), box[i]) << "box row " << 2 + i;
}

// The records "CAT n" / "PUZZLE n" for n = 1 to count.
std::string NumberedRecords(int count) {
  // Each record comes from RecordBytes, so the file grows by one record per n in the order CAT 1,
  // CAT 2, and so on; the tests below rely on that order to predict record numbers.
  std::string bytes;
  for (int n = 1; n <= count; ++n)
    bytes += RecordBytes("CAT " + std::to_string(n), "PUZZLE " + std::to_string(n));
  return bytes;
}

void WriteNumbered(const TempDir& dir, int count) {
  // Overwrites any SPINWORD.DAT already in the folder, so a test can set up an exact file before
  // the editor opens it.
  WriteBytes(dir / "SPINWORD.DAT", NumberedRecords(count));
}

// A viewer row as the page prints it: number, blank, the two padded fields.
std::string ViewRow(int n) {
  // The category is padded to 20 characters and the puzzle is left as it is. For n = 7: " 7  "
  // then "CAT 7" and 15 blanks, then " PUZZLE 7".
  std::string category = "CAT " + std::to_string(n), puzzle = "PUZZLE " + std::to_string(n);
  category.resize(20, ' ');
  return " " + std::to_string(n) + "  " + category + " " + puzzle;
}

// The record number shown at the start of a viewer row, or 0.
int RowNumber(const ScriptedRun& run, int row) {
  const std::string text = run.Row(row);
  // atoi skips the leading blank and stops at the first non-digit, so " 12  CAT 12 ..." gives 12;
  // a row that starts with letters also gives 0.
  return text.empty() ? 0 : std::atoi(text.c_str());
}

TEST(EditorMainMenu, ShowsTheCountAndTheFiveOptions) {
  TempDir dir;
  auto run = Editor("", dir);
  // With no keys after the start-up answers, the run stops on the first editor screen, with an
  // empty folder.
  EXPECT_EQ(run.Phase(), "EditorMainMenu");
  ExpectBox(run, 25, " SPINWORD Editor Main Menu V.1.70 ");
  EXPECT_EQ(run.Row(5), At(32, "There Are  0  Puzzles."));
  EXPECT_EQ(run.Row(9), At(35, "1.  Add Puzzle"));
  EXPECT_EQ(run.Row(11), At(35, "2.  Edit Puzzle"));
  EXPECT_EQ(run.Row(13), At(35, "3.  Play SPINWORD"));
  EXPECT_EQ(run.Row(15), At(35, "4.  Clear Top Ten Wheelers"));
  EXPECT_EQ(run.Row(17), At(35, "5.  Quit"));
  EXPECT_EQ(run.Row(24), At(30, "[Select a MENU Option Number]"));
  // The prompt starts at column 30 and is 29 characters long, so it fills columns 30 to 58 and the
  // cursor waits at column 59.
  EXPECT_EQ(run.program->machine.screen.cursorRow, 24);
  EXPECT_EQ(run.program->machine.screen.cursorCol, 59);
  // The editor created the missing file, empty.
  EXPECT_TRUE(std::filesystem::exists(dir / "SPINWORD.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 0u);
}

TEST(EditorMainMenu, CountsTheFileAndIgnoresOtherKeys) {
  TempDir dir;
  WriteNumbered(dir, 3);
  // None of these keys is an option number from 1 to 5, so the menu stays as it is and still shows
  // the count of three records.
  auto run = Editor("<Esc> 6 0 A <F1> <Up> <Enter>", dir);
  EXPECT_EQ(run.Phase(), "EditorMainMenu");
  EXPECT_EQ(run.Row(5), At(32, "There Are  3  Puzzles."));
}

TEST(EditorMainMenu, PlayClosesTheFileAndGoesToThePlayersQuestion) {
  TempDir dir;
  // Option 3 leaves the editor for the game's first question.
  auto run = Editor("3", dir);
  EXPECT_EQ(run.Phase(), "PlayersPrompt");
  EXPECT_EQ(run.Row(8), "How many players are there (1-3) ?");
}

TEST(EditorMainMenu, QuitEndsTheProgramWithInsertOnly) {
  TempDir dir;
  auto run = Editor("5", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.program->phase, Phase::End);
  // All 25 rows are blank, so the text of the screen is just 25 empty lines.
  EXPECT_EQ(run.Screen(), std::string(25, '\n'));
  EXPECT_EQ(run.program->machine.screen.mode, ScreenMode::Text);
  // The keyboard shift state is left at 0x80, the state the test name calls insert only.
  EXPECT_EQ(run.program->machine.keyboard.shiftState, 0x80);
}

TEST(EditorMainMenu, ClearTopTenWritesTheDefaultList) {
  TempDir dir;
  // The waits let each message stay on screen for a time, and the snaps record the screen at each
  // point, so both the "creating" and "created" messages can be checked.
  auto run = Editor("4 <wait 1> <snap creating> <wait 2> <snap created>", dir);
  EXPECT_EQ(run.snaps["creating"].substr(0, run.snaps["creating"].find('\n')),
            "Creating New CHAMP.DAT...");
  EXPECT_EQ(run.snaps["created"].substr(0, run.snaps["created"].find('\n')),
            "New CHAMP.DAT Created.");
  EXPECT_EQ(run.Phase(), "EditorMainMenu");
  std::string expected;
  // Eleven entries, each a 20-character padded name followed by "     0", so the file is 11 × 26 =
  // 286 bytes.
  for (int n = 1; n <= 11; ++n) {
    std::string name = "PLAYER " + std::to_string(n);
    name.resize(20, ' ');
    expected += name + "     0";
  }
  EXPECT_EQ(ReadBytes(dir / "CHAMP.DAT"), expected);
}

TEST(AddPuzzle, ShowsTheNextNumberAndAsksForTheCategory) {
  TempDir dir;
  WriteNumbered(dir, 3);
  auto run = Editor("1", dir);
  ExpectBox(run, 30, " SPINWORD Editor V.1.70 ");
  // Three records are stored, so the next puzzle is number 4.
  EXPECT_EQ(run.Row(5), At(32, "* ADD  PUZZLE # 4  *"));
  EXPECT_EQ(run.Row(12), At(2, "What is the puzzle CATEGORY?"));
  // The prompt fills columns 2 to 29 and the line input adds one blank, so typing starts at column
  // 31.
  EXPECT_EQ(run.program->machine.screen.cursorCol, 31);
}

TEST(AddPuzzle, StoresTheTextsFilledWithBlanks) {
  TempDir dir;
  // The blanks around "  ANIMALS  " are dropped before the record is stored, and the snap is taken
  // before the second Enter so the echo of the typed puzzle can be checked.
  auto run = Editor("1 \"  ANIMALS  \" <Enter> \"BLUE WHALE \" <snap typed> <Enter>", dir);
  EXPECT_EQ(run.snaps["typed"].find(At(2, "Type in the puzzle:") + "\n\n? BLUE WHALE\n") !=
                std::string::npos,
            true)
      << run.snaps["typed"];
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), RecordBytes("ANIMALS", "BLUE WHALE"));
  EXPECT_EQ(run.Phase(), "EditorMainMenu");
  EXPECT_EQ(run.Row(5), At(32, "There Are  1  Puzzles."));
}

TEST(AddPuzzle, LengthsUpTo20And40AreTakenLongerOnesRefused) {
  // These lengths are the field widths: 20 for the category and 40 for the puzzle, so one more
  // character in either field must be refused.
  const std::string c20(20, 'C'), p40(40, 'P');
  const struct {
    std::string category, puzzle;
    int firstRow;  // of the refusal's two lines, 0 when stored
    std::string line1, line2;
  } cases[] = {
      {c20, p40, 0, "", ""},
      {c20 + "C", "", 14, "Sorry, this category has 21  characters.",
       "Maximum category length is 20 characters."},
      {"CAT", p40 + "P", 18, "Sorry, this puzzle has 41  characters.",
       "Maximum puzzle length is 40 characters."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The puzzle is typed only when the category should be accepted; after a refused category the
    // editor is waiting on "Press any key".
    std::string keys = "1 \"" + c.category + "\" <Enter> ";
    if (!c.puzzle.empty()) keys += "\"" + c.puzzle + "\" <Enter> ";
    auto run = Editor(keys, dir);
    if (c.firstRow == 0) {
      // A 20-character category and a 40-character puzzle fill a 60-byte record with no padding,
      // so the file is simply their concatenation.
      EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), c.category + c.puzzle);
      EXPECT_EQ(run.Phase(), "EditorMainMenu");
      continue;
    }
    // The refusal is preceded by a blank row, which this checks before the two message lines.
    EXPECT_EQ(run.Row(c.firstRow - 1), "") << c.line1;
    EXPECT_EQ(run.Row(c.firstRow), c.line1);
    EXPECT_EQ(run.Row(c.firstRow + 1), c.line2);
    EXPECT_EQ(run.Row(23), At(30, "Press any key to continue."));
    EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 0u);
    // Each run replays from the start in the same folder, so adding "X" answers "Press any key"
    // and shows where the refusal leads.
    auto after = Editor(keys + "X", dir);
    EXPECT_EQ(after.Phase(), "EditorMainMenu");
  }
}

TEST(AddPuzzle, EmptyAnswersCancelSilently) {
  // The three cases are an empty category, a category of blanks only, which is trimmed to empty,
  // and an empty puzzle after a valid category. All three end on the main menu and write nothing.
  for (const char* keys : {"1 <Enter>", "1 \"   \" <Enter>", "1 \"CAT\" <Enter> <Enter>"}) {
    TempDir dir;
    auto run = Editor(keys, dir);
    EXPECT_EQ(run.Phase(), "EditorMainMenu") << keys;
    EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 0u) << keys;
  }
}

TEST(AddPuzzle, ACommaOutsideQuotesIsRefusedByTheLineInput) {
  TempDir dir;
  // The first answer contains a comma without quotes, so the line input answers "Redo from start".
  // The second answer is typed between quote keys, so the comma is kept as part of the text.
  auto run =
      Editor("1 \"A,B\" <Enter> <snap redo> <Quote> \"A,B\" <Quote> <Enter> \"X\" <Enter>", dir);
  const std::string& redo = run.snaps["redo"];
  EXPECT_NE(redo.find(At(2, "What is the puzzle CATEGORY? A,B") +
                      "\nRedo from start\nWhat is the puzzle CATEGORY?"),
            std::string::npos)
      << redo;
  // The stored category keeps the comma and the quotes are not part of it.
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), RecordBytes("A,B", "X"));
}

TEST(AddPuzzle, ADuplicateNamesTheStoredRecord) {
  TempDir dir;
  WriteNumbered(dir, 2);
  // The same puzzle under another category.
  auto run = Editor("1 \"OTHER\" <Enter> \"PUZZLE 2\" <Enter>", dir);
  // The existing record is named by its number, 2, even though its category differs from the one
  // typed.
  EXPECT_EQ(run.Row(12), At(20, "THIS PUZZLE ALREADY EXISTS AS PUZZLE # 2"));
  EXPECT_EQ(run.Row(23), At(30, "Press any key to continue."));
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(2));
  // A sound end time past zero shows that the synth was given something to play.
  EXPECT_GT(run.host->Synth().End(), 0.0);  // the beep

  // Letter case counts: the same words in small letters are a new puzzle.
  auto lower = Editor("1 \"OTHER\" <Enter> \"puzzle 2\" <Enter>", dir);
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(2) + RecordBytes("OTHER", "puzzle 2"));
  EXPECT_EQ(lower.Row(5), At(32, "There Are  3  Puzzles."));
}

TEST(EditMenu, ShowsItsOptionsAndLeavesWithFiveOrEsc) {
  TempDir dir;
  WriteNumbered(dir, 12);
  auto run = Editor("2", dir);
  ExpectBox(run, 32, " SPINWORD EDIT Menu ");
  EXPECT_EQ(run.Row(5), At(32, "There Are  12  Puzzles."));
  EXPECT_EQ(run.Row(9), At(32, "1.  Find The # Of A Puzzle To Edit"));
  EXPECT_EQ(run.Row(11), At(32, "2.  Edit Puzzle & Category"));
  EXPECT_EQ(run.Row(13), At(32, "3.  View Puzzles"));
  EXPECT_EQ(run.Row(15), At(32, "4.  Delete a puzzle."));
  EXPECT_EQ(run.Row(17), At(32, "5.  Return to Main Editor Menu"));
  EXPECT_EQ(run.Row(24), At(30, "[Select a MENU Option Number]"));
  // Both option 5 and Esc return from the edit menu, each in a fresh run.
  for (const char* keys : {"2 5", "2 <Esc>"})
    EXPECT_EQ(Editor(keys, dir).Phase(), "EditorMainMenu") << keys;
}

TEST(NumberPrompts, RefuseOverflowAndWords) {
  TempDir dir;
  WriteNumbered(dir, 3);
  // 40000 is past what the number prompt takes, so the line input reports an overflow and asks
  // again on the rows below.
  auto overflow = Editor("2 2 \"40000\" <Enter>", dir);
  EXPECT_EQ(overflow.Row(12), "What Puzzle # Do You Want To Edit ? 40000");
  EXPECT_EQ(overflow.Row(13), "Overflow");
  EXPECT_EQ(overflow.Row(14), "Redo from start");
  EXPECT_EQ(overflow.Row(15), "What Puzzle # Do You Want To Edit ?");
  // Option 4 of the edit menu opens the delete prompt, which refuses a word in the same way.
  auto word = Editor("2 4 \"ABC\" <Enter>", dir);
  EXPECT_EQ(word.Row(10), At(2, "Input the Puzzle # to Delete:? ABC"));
  EXPECT_EQ(word.Row(11), "Redo from start");
  EXPECT_EQ(word.Row(12), "Input the Puzzle # to Delete:?");
}

TEST(LocatePuzzle, OnlyNumbersOfStoredRecordsOpenTheEditScreen) {
  TempDir dir;
  WriteNumbered(dir, 3);
  auto screen = Editor("2 2", dir);
  ExpectBox(screen, 32, "    LOCATE PUZZLE   ");
  EXPECT_EQ(screen.Row(12), "What Puzzle # Do You Want To Edit ?");
  // Zero, a negative number, one past the last record and an empty answer all lead back to the
  // edit menu without opening a record.
  for (const char* n : {"0", "-1", "4", ""}) {
    auto run = Editor(std::string("2 2 \"") + n + "\" <Enter>", dir);
    EXPECT_EQ(run.Phase(), "EditMenu") << n;
  }
  for (int n : {1, 3}) {
    auto run = Editor("2 2 " + std::to_string(n) + " <Enter>", dir);
    EXPECT_EQ(run.Phase(), "EditScreen") << n;
    EXPECT_EQ(run.Row(6), "Puzzle # " + std::to_string(n));
    EXPECT_EQ(run.Row(8), "PUZZLE: PUZZLE " + std::to_string(n));
    EXPECT_EQ(run.Row(9), "CATEGORY: CAT " + std::to_string(n));
  }
}

TEST(FindPuzzle, FindsTheFirstRecordWithTheWholeText) {
  TempDir dir;
  // "PUZZLE 2" is stored twice, as records 2 and 4, so the search must report the first one.
  WriteBytes(dir / "SPINWORD.DAT", NumberedRecords(3) + RecordBytes("AGAIN", "PUZZLE 2"));
  // A trailing blank is dropped by the line input, so it still matches.
  auto run = Editor("2 1 \"PUZZLE 2 \" <Enter>", dir);
  ExpectBox(run, 32, "    PUZZLE SEARCH   ");
  EXPECT_EQ(run.Row(10), At(2, "Input The Puzzle To Find: ? PUZZLE 2"));
  EXPECT_EQ(run.Row(12), At(2, "This is puzzle # 2"));
  EXPECT_EQ(run.Row(13), "It is in CATEGORY: CAT 2");
  EXPECT_EQ(run.Row(24), At(30, "Press any key to EDIT."));
  // Any key after the result opens the edit screen for the record that was found.
  auto edit = Editor("2 1 \"PUZZLE 2\" <Enter> X", dir);
  EXPECT_EQ(edit.Phase(), "EditScreen");
  EXPECT_EQ(edit.Row(6), "Puzzle # 2");
}

TEST(FindPuzzle, ATextNotInTheFileLeadsToTheMainMenu) {
  const struct {
    int records;
    const char* sought;
  } cases[] = {{0, "PUZZLE 1"}, {3, "puzzle 1"}, {3, "PUZZLE"}, {3, "PUZZLE  1"}};
  for (const auto& c : cases) {
    TempDir dir;
    WriteNumbered(dir, c.records);
    const std::string keys = std::string("2 1 \"") + c.sought + "\" <Enter>";
    auto run = Editor(keys, dir);
    EXPECT_EQ(run.Row(12), At(20, "THIS PUZZLE IS NOT IN THE DATA FILE")) << c.sought;
    EXPECT_EQ(run.Row(20), At(30, "Press any key to continue."));
    EXPECT_EQ(Editor(keys + " X", dir).Phase(), "EditorMainMenu");
  }
}

TEST(EditScreen, ShowsThePuzzleAndItsChoices) {
  TempDir dir;
  WriteNumbered(dir, 3);
  // Edit menu, then locate, then record 2.
  auto run = Editor("2 2 2 <Enter>", dir);
  ExpectBox(run, 32, "        EDIT        ");
  EXPECT_EQ(run.Row(12), "Select:     1.  Edit PUZZLE");
  EXPECT_EQ(run.Row(14), At(13, "2.  Edit CATEGORY"));
  EXPECT_EQ(run.Row(16), At(13, "3.  Delete this puzzle"));
  EXPECT_EQ(run.Row(18), At(13, "4.  Return to EDIT Menu"));
  // The fields are shown padded: the last blank of the puzzle is at column 48.
  EXPECT_EQ(run.program->machine.screen.Cell(8, 48).ch, ' ');
  EXPECT_EQ(run.program->machine.screen.cursorRow, 18);
}

TEST(EditScreen, StoresWhatWasTypedCutToTheFieldWidths) {
  // 45 letters, 5 more than the puzzle field holds.
  const std::string long45 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS";
  const struct {
    std::string keys;
    std::string record2;  // afterwards
  } cases[] = {
      {"1 \"" + long45 + "\" <Enter> 4", RecordBytes("CAT 2", long45.substr(0, 40))},
      {"2 <Enter> 4", RecordBytes("", "PUZZLE 2")},
      {"4", RecordBytes("CAT 2", "PUZZLE 2")},
      {"2 \"A VERY LONG CATEGORY NAME\" <Enter> 4",
       RecordBytes("A VERY LONG CATEGORY", "PUZZLE 2")},
      {"1 \"CHANGED\" <Enter> 3 N <Enter>", RecordBytes("CAT 2", "PUZZLE 2")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteNumbered(dir, 3);
    // Each case opens record 2 of a three-record file, and then only record 2 may differ.
    auto run = Editor("2 2 2 <Enter> " + c.keys, dir);
    EXPECT_EQ(run.Phase(), "EditMenu") << c.keys;
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"),
              RecordBytes("CAT 1", "PUZZLE 1") + c.record2 + RecordBytes("CAT 3", "PUZZLE 3"))
        << c.keys;
  }
}

TEST(EditScreen, ShowsANewTextWholeAndClearsTheInputRows) {
  TempDir dir;
  WriteNumbered(dir, 3);
  const std::string long45 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS";
  // Option 1 alone shows the input prompt on row 20 and the "?" on row 22.
  auto asking = Editor("2 2 2 <Enter> 1", dir);
  EXPECT_EQ(asking.Row(20), "Input PUZZLE:");
  EXPECT_EQ(asking.Row(22), "?");
  auto run = Editor("2 2 2 <Enter> 1 \"" + long45 + "\" <Enter>", dir);
  // The screen shows all 45 letters even though the stored field is cut to 40, and the input rows
  // are then cleared.
  EXPECT_EQ(run.Row(8), "PUZZLE: " + long45);
  EXPECT_EQ(run.Row(20), "");
  EXPECT_EQ(run.Row(22), "");
  auto category = Editor("2 2 2 <Enter> 2 \"NEW\" <Enter>", dir);
  EXPECT_EQ(category.Row(9), "CATEGORY: NEW");
}

TEST(DeletePuzzle, ShowsTheRecordAndAsksForConfirmation) {
  TempDir dir;
  WriteNumbered(dir, 10);
  auto run = Editor("2 4 3 <Enter>", dir);
  ExpectBox(run, 32, "    DELETE PUZZLE   ");
  EXPECT_EQ(run.Row(6), "Puzzle # 3");
  EXPECT_EQ(run.Row(8), "PUZZLE: PUZZLE 3");
  EXPECT_EQ(run.Row(9), "CATEGORY: CAT 3");
  EXPECT_EQ(run.Row(10), "");
  EXPECT_EQ(run.Row(20), "Verify Deletion of this Puzzle (Y or N)?");
  // After the Y, the half-second wait catches the message shown while the deletion runs.
  auto deleting = Editor("2 4 3 <Enter> Y <Enter> <wait 0.5> <snap deleting>", dir);
  EXPECT_NE(deleting.snaps["deleting"].find("\nDELETING PUZZLE # 3\n"), std::string::npos);
}

TEST(DeletePuzzle, AnswersYesDeleteNoCancelAnythingElseAsksAgain) {
  const std::string ten = NumberedRecords(10);
  // Records are 60 bytes: 0..120 is records 1-2, 540..600 is record 10, and 180..540 is records
  // 4-9. So deleting record 3 moves the last record into its place.
  const std::string deleted3 = ten.substr(0, 120) + ten.substr(540, 60) + ten.substr(180, 360);
  const struct {
    const char* answers;
    std::string after;
    const char* phase;
    const char* countRow;
  } cases[] = {
      {"Y <Enter>", deleted3, "EditMenu", "There Are  9  Puzzles."},
      {"\"yes please\" <Enter>", deleted3, "EditMenu", "There Are  9  Puzzles."},
      {"N <Enter>", ten, "EditMenu", "There Are  10  Puzzles."},
      {"\"no\" <Enter>", ten, "EditMenu", "There Are  10  Puzzles."},
      {"<Enter> X <Enter> 1 <Enter>", ten, "ConfirmDeletion", nullptr},
      {"<Enter> X <Enter> y <Enter>", deleted3, "EditMenu", "There Are  9  Puzzles."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", ten);
    auto run = Editor(std::string("2 4 3 <Enter> ") + c.answers, dir);
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), c.after) << c.answers;
    EXPECT_EQ(run.Phase(), c.phase) << c.answers;
    if (c.countRow) {
      EXPECT_EQ(run.Row(5), At(32, c.countRow)) << c.answers;
    } else {
      EXPECT_EQ(run.Row(20), "Verify Deletion of this Puzzle (Y or N)? 1") << c.answers;
    }
  }
}

TEST(DeletePuzzle, NumbersOutsideTheFileChangeNothing) {
  TempDir dir;
  WriteNumbered(dir, 10);
  // Zero, a negative number, one past the last of ten records and an empty answer all return to
  // the edit menu with the file unchanged.
  for (const char* n : {"0", "-3", "11", ""}) {
    auto run = Editor(std::string("2 4 \"") + n + "\" <Enter>", dir);
    EXPECT_EQ(run.Phase(), "EditMenu") << n;
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(10)) << n;
  }
}

TEST(DeletePuzzle, FromTheEditScreenAndTheOnlyRecord) {
  TempDir dir;
  WriteNumbered(dir, 1);
  // The puzzle changed on the edit screen is shown as changed when the delete question is asked.
  auto asking = Editor("2 2 1 <Enter> 1 \"CHANGED\" <Enter> 3", dir);
  EXPECT_EQ(asking.Row(8), "PUZZLE: CHANGED");
  EXPECT_EQ(asking.Row(20), "Verify Deletion of this Puzzle (Y or N)?");
  auto run = Editor("2 2 1 <Enter> 3 Y <Enter>", dir);
  // Deleting the only record leaves an empty file, which still exists.
  EXPECT_TRUE(std::filesystem::exists(dir / "SPINWORD.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 0u);
  EXPECT_EQ(run.Row(5), At(32, "There Are  0  Puzzles."));
}

// --- The viewer ---

TEST(ViewPuzzles, AskForTheStartUnderTheHeader) {
  TempDir dir;
  WriteNumbered(dir, 5);
  auto run = Editor("2 3", dir);
  ExpectBox(run, 32, "   SPINWORD VIEW    ");
  EXPECT_EQ(run.Row(5), At(32, "There Are  5  Puzzles."));
  EXPECT_EQ(run.Row(12), At(2, "Enter Puzzle # to start view: ?"));
}

TEST(ViewPuzzles, APageOfFiveRecordsBlanksTheRestAndShowsTheHelp) {
  TempDir dir;
  WriteNumbered(dir, 5);
  auto run = Editor("2 3 1 <Enter>", dir);
  // Five records fill rows 1 to 5; a page has room for 20, so rows 6 to 21 are blanked.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(run.Row(n), ViewRow(n));
  for (int row = 6; row <= 21; ++row) EXPECT_EQ(run.Row(row), "") << row;
  EXPECT_EQ(run.Row(22), "Press   Up Arrow [↑] to move back a page.");
  EXPECT_EQ(run.Row(23), "Press Down Arrow [↓] to move forward a page.");
  EXPECT_EQ(run.Row(24), "Press [Esc] to return to EDIT Menu.");
  EXPECT_EQ(run.program->machine.screen.cursorRow, 24);
  // The last help line is 35 characters long starting at column 1, so the cursor waits at column
  // 36.
  EXPECT_EQ(run.program->machine.screen.cursorCol, 36);
}

TEST(ViewPuzzles, NavigationKeysOfBothSetsMoveTheList) {
  const struct {
    const char* grey;
    const char* keypad;
    int top;  // from a start of 50 in 100 records
  } cases[] = {
      {"<Up>", "<KP_Up>", 49},     {"<Down>", "<KP_Down>", 51}, {"<PgUp>", "<KP_PgUp>", 30},
      {"<PgDn>", "<KP_PgDn>", 70}, {"<Home>", "<KP_Home>", 1},  {"<End>", "<KP_End>", 81},
  };
  TempDir dir;
  WriteNumbered(dir, 100);
  for (const auto& c : cases) {
    for (const char* key : {c.grey, c.keypad}) {
      auto run = Editor(std::string("2 3 \"50\" <Enter> ") + key, dir);
      EXPECT_EQ(run.Phase(), "ViewPage") << key;
      EXPECT_EQ(RowNumber(run, 1), c.top) << key;
      // Row 20 shows record top + 19 if that record exists and is blank otherwise; for these cases
      // it always exists, up to 81 + 19 = 100.
      EXPECT_EQ(RowNumber(run, 20), c.top + 19 <= 100 ? c.top + 19 : 0) << key;
      EXPECT_EQ(run.Row(2), ViewRow(c.top + 1)) << key;
    }
  }
}

TEST(ViewPuzzles, EndShowsTheLastTwentyAndBlanksRow21) {
  TempDir dir;
  WriteNumbered(dir, 100);
  // The view starts at 1; End gives rows 81 to 100, and Home then gives rows 1 to 20.
  auto run = Editor("2 3 1 <Enter> <End>", dir);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(run.Row(row), ViewRow(80 + row));
  EXPECT_EQ(run.Row(21), "");
  auto home = Editor("2 3 1 <Enter> <End> <Home>", dir);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(home.Row(row), ViewRow(row));
}

TEST(ViewPuzzles, PagingPastTheEndDrawsNothingAndTheNextKeyActsFromTheLastPage) {
  TempDir dir;
  WriteNumbered(dir, 100);
  auto past = Editor("2 3 \"95\" <Enter> <PgDn>", dir);
  // PgDn from 95 sets the start to 81 (the last full page) but leaves records 95-100 on rows 1-6.
  // Up then acts from 81 and shows 80 to 99.
  for (int n = 95; n <= 100; ++n) EXPECT_EQ(past.Row(n - 94), ViewRow(n));
  for (int row = 7; row <= 21; ++row) EXPECT_EQ(past.Row(row), "") << row;
  EXPECT_EQ(past.program->editor.viewStart, 81);
  auto up = Editor("2 3 \"95\" <Enter> <PgDn> <Up>", dir);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(up.Row(row), ViewRow(79 + row));
}

TEST(ViewPuzzles, StartsBelowOneShowTheFirstRecord) {
  TempDir dir;
  WriteNumbered(dir, 100);
  // Starts of 0, -7 and an empty answer, and moves back from 5 by 20 or from 1 by 1, all bring the
  // start to 1.
  for (const char* keys :
       {"0 <Enter>", "\"-7\" <Enter>", "<Enter>", "5 <Enter> <PgUp>", "1 <Enter> <Up>"}) {
    auto run = Editor(std::string("2 3 ") + keys, dir);
    EXPECT_EQ(run.Row(1), ViewRow(1)) << keys;
    EXPECT_EQ(run.program->editor.viewStart, 1) << keys;
  }
}

TEST(ViewPuzzles, AStartPastTheEndDrawsNothingAndOnlyEscActsOnTheFirstVisit) {
  TempDir dir;
  WriteNumbered(dir, 100);
  // With a start of 200 nothing is drawn. The navigation keys that follow do nothing, so the
  // header and the start prompt are still on screen.
  auto run = Editor("2 3 \"200\" <Enter> <Down> <End> <KP_PgUp>", dir);
  EXPECT_EQ(run.Row(5), At(32, "There Are  100  Puzzles."));
  EXPECT_EQ(run.Row(12), At(2, "Enter Puzzle # to start view: ? 200"));
  EXPECT_EQ(run.Row(1), "");
  EXPECT_EQ(run.Phase(), "ViewPage");
  EXPECT_EQ(Editor("2 3 \"200\" <Enter> <Down> <Esc>", dir).Phase(), "EditMenu");

  // Once a page has been drawn the handlers stay attached: on the next
  // visit the start becomes 81 and Down moves it to 82.
  auto later = Editor("2 3 1 <Enter> <Esc> 3 \"200\" <Enter> <Down>", dir);
  EXPECT_EQ(RowNumber(later, 1), 82);
  EXPECT_EQ(RowNumber(later, 19), 100);
  EXPECT_EQ(later.Row(20), "");
}

TEST(ViewPuzzles, EscReturnsToTheEditMenuAndSwitchesTheTrapsOff) {
  TempDir dir;
  WriteNumbered(dir, 30);
  auto run = Editor("2 3 1 <Enter> <Esc> <Up> <KP_Down>", dir);
  EXPECT_EQ(run.Phase(), "EditMenu");
  // After Esc these traps are Off, so the keys pressed after it change nothing. Trap 12 was never
  // attached while trap 15 stays attached.
  for (int trap : {11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
    EXPECT_EQ(run.program->machine.keyboard.traps[trap].state, TrapState::Off) << trap;
  EXPECT_EQ(run.program->machine.keyboard.traps[12].attached, false);
  EXPECT_EQ(run.program->machine.keyboard.traps[15].attached, true);
}

TEST(ViewPuzzles, EmptyFileDrawsNothing) {
  TempDir dir;
  // With no records, the page is never drawn: the prompt stays on screen and row 22 has no help
  // text.
  auto run = Editor("2 3 1 <Enter> <Down> <Home>", dir);
  EXPECT_EQ(run.Row(12), At(2, "Enter Puzzle # to start view: ? 1"));
  EXPECT_EQ(run.Row(22), "");
  EXPECT_EQ(Editor("2 3 1 <Enter> <Down> <Esc>", dir).Phase(), "EditMenu");
}

TEST(ViewPuzzles, LongerNumbersPushTheFieldsRight) {
  TempDir dir;
  WriteNumbered(dir, 120);
  // From a start of 95, rows 5 and 6 hold records 99 and 100.
  auto run = Editor("2 3 \"95\" <Enter>", dir);
  EXPECT_EQ(run.Row(5), ViewRow(99));
  EXPECT_EQ(run.Row(6), ViewRow(100));
  // The three-digit number is one character longer, so the category field starts one column
  // further right.
  EXPECT_EQ(run.Row(6).find("CAT"), run.Row(5).find("CAT") + 1);
}

TEST(ViewPuzzles, AKeyPressedWhileTheStartIsTypedActsAfterIt) {
  TempDir dir;
  WriteNumbered(dir, 100);
  // On the first visit no handler is attached yet: the key does nothing.
  EXPECT_EQ(RowNumber(Editor("2 3 <Down> \"50\" <Enter>", dir), 1), 50);
  // In the second run a page was drawn on the first visit, so the Down typed before the start is
  // applied once the start of 50 is entered, giving 51.
  EXPECT_EQ(RowNumber(Editor("2 3 1 <Enter> <Esc> 3 <Down> \"50\" <Enter>", dir), 1), 51);
}

TEST(ViewPuzzles, ShowsTheStarterSetImportedIntoAnEmptyFolder) {
  TempDir dir;
  // The starter file is copied from a path the build supplies; its size divided by the 60-byte
  // record length gives the record count.
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  const int count = static_cast<int>(std::filesystem::file_size(dir / "SPINWORD.DAT") / 60);
  ASSERT_GE(count, 400);
  auto run = Editor("2 3 1 <Enter> <End>", dir);
  // End shows the last 20 records, count - 19 to count.
  EXPECT_EQ(RowNumber(run, 1), count - 19);
  EXPECT_EQ(RowNumber(run, 20), count);
  auto menu = Editor("", dir);
  EXPECT_EQ(menu.Row(5), At(32, "There Are  " + std::to_string(count) + "  Puzzles."));
}

// --- Failures of the file system and the record limit ---

void ExpectFailureScreen(const ScriptedRun& run, const std::string& what,
                         const std::string& reason) {
  // Every failure screen has the same layout: what failed on row 10, the reason on row 12, the
  // assurance on row 14 and the key prompt on row 23.
  EXPECT_EQ(run.Row(10), At(5, what + ":"));
  EXPECT_EQ(run.Row(12), At(5, reason));
  EXPECT_EQ(run.Row(14), At(5, "Nothing has been changed."));
  EXPECT_EQ(run.Row(23), At(30, "Press any key to continue."));
}

TEST(EditorFaults, AReadOnlyFileIsShownButNotChanged) {
  TempDir dir;
  WriteNumbered(dir, 3);
  // Mode 0444 makes the file read-only. Running as an unprivileged user is needed so these
  // permission bits are enforced, since a privileged user may write regardless of them.
  std::filesystem::permissions(dir / "SPINWORD.DAT", std::filesystem::perms(0444));
  AsUnprivileged user;
  const std::string add = "1 \"NEW\" <Enter> \"PUZZLE\" <Enter>";
  auto run = Editor(add, dir);
  ExpectFailureScreen(run, "The puzzle was not added to SPINWORD.DAT",
                      "The puzzle file is read-only.");
  // The key after the failure screen returns to the main menu, still counting three records.
  auto back = Editor(add + " X", dir);
  EXPECT_EQ(back.Phase(), "EditorMainMenu");
  EXPECT_EQ(back.Row(5), At(32, "There Are  3  Puzzles."));

  auto edit = Editor("2 2 1 <Enter> 1 \"X\" <Enter> 4", dir);
  ExpectFailureScreen(edit, "The puzzle was not saved to SPINWORD.DAT",
                      "The puzzle file is read-only.");
  // Leaving the edit screen with 4 and then pressing a key ends on the edit menu.
  EXPECT_EQ(Editor("2 2 1 <Enter> 4 X", dir).Phase(), "EditMenu");

  // The deletion is refused too: the count and the bytes stay at three records.
  auto del = Editor("2 4 2 <Enter> Y <Enter> X", dir);
  EXPECT_EQ(del.Phase(), "EditMenu");
  EXPECT_EQ(del.Row(5), At(32, "There Are  3  Puzzles."));
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(3));

  // Viewing only reads.
  EXPECT_EQ(Editor("2 3 1 <Enter>", dir).Row(3), ViewRow(3));
}

TEST(EditorFaults, AFullDiskLosesOnlyTheNewPuzzle) {
  TempDir dir;
  WriteNumbered(dir, 2);
  // Two records are 120 bytes, so the limit leaves room for 30 bytes of the third record's 60.
  FileSizeLimit limit(150);  // half of a third record fits
  auto run = Editor("1 \"NEW\" <Enter> \"PUZZLE\" <Enter>", dir);
  ExpectFailureScreen(run, "The puzzle was not added to SPINWORD.DAT",
                      "The file has reached the largest size allowed.");
  // The file is back to exactly its two records, so the part of the third that was written has
  // been removed.
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(2));
  auto back = Editor("1 \"NEW\" <Enter> \"PUZZLE\" <Enter> X", dir);
  EXPECT_EQ(back.Row(5), At(32, "There Are  2  Puzzles."));
}

TEST(EditorFaults, AFileTheEditorCannotOpenIsReportedAtTheStart) {
  const std::string cannotStart = At(5, "The puzzle editor cannot start.");
  {
    TempDir dir;
    // A folder with the data file's name cannot be opened as a file.
    std::filesystem::create_directory(dir / "SPINWORD.DAT");
    auto run = Editor("", dir);
    EXPECT_EQ(run.Row(10), cannotStart);
    EXPECT_EQ(run.Row(12),
              "SPINWORD.DAT could not be opened: SPINWORD.DAT is a folder, not a file.");
    EXPECT_EQ(run.Row(23), At(30, "Press any key to continue."));
    // A key after the report goes back to the editor question, not into the editor.
    EXPECT_EQ(Editor("X", dir).Phase(), "EditorPrompt");
  }
  {
    TempDir dir;
    // Mode 0555 lets the folder be read but not written, so the missing data file cannot be
    // created in it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
    AsUnprivileged user;
    auto run = Editor("", dir);
    EXPECT_EQ(run.Row(10), cannotStart);
    EXPECT_EQ(run.Row(12), "SPINWORD.DAT could not be opened: the folder may not be written to.");
    // The owner may go on to a game from the editor question.
    EXPECT_EQ(Editor("X N", dir).Phase(), "PlayersPrompt");
  }
  {
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", "");
    // A file of 32768 zeroed 60-byte records is one record over the limit.
    std::filesystem::resize_file(dir / "SPINWORD.DAT", uintmax_t{32768} * 60);
    auto run = Editor("", dir);
    EXPECT_EQ(run.Row(10), cannotStart);
    EXPECT_EQ(run.Row(12),
              "SPINWORD.DAT holds 32768 puzzles, more than the 32767 SPINWORD can use.");
    // The size is unchanged, so the editor neither cuts nor rewrites the oversized file.
    EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), uintmax_t{32768} * 60);
  }
}

TEST(EditorFaults, OnlyOneWriterHasTheFile) {
  TempDir dir, text;
  WriteNumbered(dir, 3);
  WriteBytes(text / "new.txt", "NEW\tONE\n");
  // While the editor runs, a second editor and an import are kept out; a
  // game needs no lock.
  std::string second, import, game;
  // The callback runs at the "busy" snap, while the first editor is open on the file. Inside it, a
  // second editor, an import and a game are each tried against the same folder.
  auto first = RunScript(
      "N Y <snap busy> 1 \"ADDED\" <Enter> \"HERE\" <Enter>", dir.path(), [&](const std::string&) {
        auto run = Editor("", dir);
        second = run.Row(10) + "\n" + run.Row(12);
        std::ostringstream out, err;
        EXPECT_EQ(ImportPuzzles(text / "new.txt", dir.path(), out, err), ExitStatus::FileFailure);
        import = err.str();
        // The game only reads the file, so it reaches round setup while the editor holds it.
        game = RunScript("N N 1 \"ANN\" <Enter>", dir.path(), Phase::RoundSetup).Phase();
      });
  EXPECT_EQ(second,
            At(5, "The puzzle editor cannot start.") +
                "\nSPINWORD.DAT is in use: another SPINWORD is editing it or importing into it.");
  EXPECT_NE(import.find("SPINWORD.DAT is in use"), std::string::npos) << import;
  EXPECT_EQ(game, "RoundSetup");
  // The first editor's addition was written after the others were refused; the import added
  // nothing.
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(3) + RecordBytes("ADDED", "HERE"));

  // Play SPINWORD leaves the editor and gives the file up.
  std::string afterPlay;
  // The callback runs after option 3, once the editor has given up the file, so the import
  // succeeds and appends its record.
  RunScript("N Y 3 <snap playing>", dir.path(), [&](const std::string&) {
    std::ostringstream out, err;
    EXPECT_EQ(ImportPuzzles(text / "new.txt", dir.path(), out, err), ExitStatus::Done) << err.str();
  });
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"),
            NumberedRecords(3) + RecordBytes("ADDED", "HERE") + RecordBytes("NEW", "ONE"));
}

// A file replaced or changed in length by a program that ignores the lock:
// the editor says so, writes nothing, and takes the file up as it is now.
TEST(EditorFaults, AFileChangedUnderTheEditorIsNotWrittenBlind) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> change;
    std::string reason, after;  // the file the change leaves
    int count;
  } cases[] = {
      {"backup restored",
       [](const TempDir& d) {
         // Writing a new file and renaming it over SPINWORD.DAT replaces the file rather than
         // changing it in place; the other case rewrites it in place with a different length.
         WriteBytes(d / "backup", NumberedRecords(5));
         std::filesystem::rename(d / "backup", d / "SPINWORD.DAT");
       },
       "Another program replaced SPINWORD.DAT under the editor.", NumberedRecords(5), 5},
      {"appended", [](const TempDir& d) { WriteBytes(d / "SPINWORD.DAT", NumberedRecords(4)); },
       "Another program changed the length of SPINWORD.DAT under the editor.", NumberedRecords(4),
       4},
  };
  for (const auto& c : cases) {
    const struct {
      std::string keys, what;
      Phase next;
    } screens[] = {
        {"1 \"NEW\" <Enter> <snap change> \"PUZZLE\" <Enter>",
         "The puzzle was not added to SPINWORD.DAT", Phase::EditorMainMenu},
        {"2 2 2 <Enter> <snap change> 4", "The puzzle was not saved to SPINWORD.DAT",
         Phase::EditMenu},
        {"2 4 2 <Enter> <snap change> Y <Enter>", "The puzzle was not deleted from SPINWORD.DAT",
         Phase::EditMenu},
    };
    for (const auto& screen : screens) {
      TempDir dir;
      WriteNumbered(dir, 3);
      // Back at the menu the editor counts the file as it is and works on it.
      const std::string add = "1 \"MORE\" <Enter> \"ANOTHER\" <Enter>";
      // Each script makes the change at the "change" snap, then snaps the failure screen and
      // dismisses it. It returns to the main menu (through 5 when the failure led to the edit
      // menu) and adds one more record.
      auto run = RunScript("N Y " + screen.keys + " <snap failed> X <snap menu> " +
                               (screen.next == Phase::EditMenu ? "5 " : "") + add,
                           dir.path(), [&](const std::string& name) {
                             // The callback fires for every snap, so it checks the name to change
                             // the file only at the "change" point.
                             if (name == "change") c.change(dir);
                           });
      const std::string failed = run.snaps["failed"];
      auto row = [&](int r) { return Line(failed, r); };
      EXPECT_EQ(row(10), At(5, screen.what + ":")) << c.name << ": " << screen.keys;
      EXPECT_EQ(row(12), At(5, c.reason)) << c.name;
      EXPECT_EQ(row(14), At(5, "Nothing has been changed."));
      EXPECT_EQ(row(16), At(5, "The editor has read SPINWORD.DAT again: it holds " +
                                   std::to_string(c.count) + " puzzles."))
          << c.name;
      EXPECT_EQ(Line(run.snaps["menu"], 5),
                At(32, "There Are  " + std::to_string(c.count) + "  Puzzles."))
          << c.name << ": " << screen.keys;
      // The new record is appended to the changed file, which shows that the editor read the file
      // again instead of writing over it with its old view.
      EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), c.after + RecordBytes("MORE", "ANOTHER"))
          << c.name << ": " << screen.keys;
    }
  }
}

TEST(EditorFaults, AFullFileRefusesRecord32768) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", "");
  // A file of exactly 32767 zeroed 60-byte records is at the limit, so adding must be refused
  // while the file can still be opened.
  std::filesystem::resize_file(dir / "SPINWORD.DAT", uintmax_t{32767} * 60);
  auto run = Editor("1", dir);
  EXPECT_EQ(run.Row(10), At(5, "SPINWORD.DAT already holds 32767 puzzles, the most it can hold."));
  EXPECT_EQ(run.Row(23), At(30, "Press any key to continue."));
  EXPECT_EQ(Editor("1 X", dir).Phase(), "EditorMainMenu");
  // The refusal leaves the file at its original size.
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), uintmax_t{32767} * 60);
}

TEST(EditorFaults, TheViewerStaysInRangeAtTheRecordLimit) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", "");
  std::filesystem::resize_file(dir / "SPINWORD.DAT", uintmax_t{32767} * 60);
  const struct {
    const char* keys;
    int top;        // the first record shown, 0 when the screen shows none
    int32_t start;  // the view start afterwards
  } cases[] = {
      {"\"32767\" <Enter>", 32767, 32767},
      {"\"32767\" <Enter> <End>", 32748, 32748},
      {"\"32767\" <Enter> <Down>", 32767, 32748},  // past the end: nothing drawn
      {"\"32760\" <Enter> <PgDn>", 32760, 32748},
      {"\"32760\" <Enter> <PgDn> <PgDn> <Down>", 32749, 32749},
      {"\"32767\" <Enter> <PgUp>", 32747, 32747},
  };
  for (const auto& c : cases) {
    auto run = Editor(std::string("2 3 ") + c.keys, dir);
    EXPECT_EQ(run.Phase(), "ViewPage") << c.keys;
    EXPECT_EQ(run.program->editor.viewStart, c.start) << c.keys;
    // The number stands at the start of row 1; the zero bytes show as blanks.
    EXPECT_EQ(RowNumber(run, 1), c.top) << c.keys;
    EXPECT_EQ(run.Row(22), "Press   Up Arrow [↑] to move back a page.") << c.keys;
  }
  // A page from 32767 shows that record alone and blanks rows 2 to 21.
  auto last = Editor("2 3 \"32767\" <Enter>", dir);
  // Since 32767 is the last record, a page starting there has only one row of records, and rows 2
  // to 21 are blank.
  for (int row = 2; row <= 21; ++row) EXPECT_EQ(last.Row(row), "") << row;
}

}  // namespace
}  // namespace spin
