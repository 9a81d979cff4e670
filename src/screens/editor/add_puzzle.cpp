// The add screen: a category and a puzzle, their lengths checked, the
// puzzle checked against every stored one, then appended.
#include "program/program.h"
#include "program/steps.h"
#include "program/version.h"
#include "screens/editor/editor_screen.h"

namespace spin {

namespace {

// Prints the two lines of a length refusal below the input and waits.
Phase RefuseLength(Console& con, const char* what, size_t length, int maximum) {
  // Runs on the row where the input ended, so the refusal's two lines start below the typed text.
  // Every refusal returns to the main menu, so the typed text is dropped and nothing is written.
  con.PrintLine();
  con.Print(std::string("Sorry, this ") + what + " has");
  con.PrintNumber(static_cast<long>(length));
  con.PrintLine(" characters.");
  con.PrintLine(std::string("Maximum ") + what + " length is " + std::to_string(maximum) +
                " characters.");
  con.PrintAt(23, 30, "Press any key to continue.");
  con.WaitAnyKey();
  return Phase::EditorMainMenu;
}

// The file already holds as many records as the 16-bit count can number.
Phase RefuseFullFile(Console& con) {
  con.Cls();
  con.Beep();
  con.PrintAt(10, 5,
              "SPINWORD.DAT already holds " + std::to_string(kMaxPuzzles) +
                  " puzzles, the most it can hold.");
  con.PrintAt(12, 5, "Delete a puzzle before adding another one.");
  con.PrintAt(23, 30, "Press any key to continue.");
  con.WaitAnyKey();
  return Phase::EditorMainMenu;
}

}  // namespace

Phase StepAddPuzzle(Program& p) {
  Console& con = p.con;
  // A full file is refused before anything is asked, so no text is typed in vain.
  if (p.puzzleCount >= kMaxPuzzles) return RefuseFullFile(con);
  con.Cls();
  PrintTitleBox(con, 30, " SPINWORD Editor " + std::string(kVersionMark) + " ");
  con.Locate(5, 32);
  con.Print("* ADD  PUZZLE #");
  // The number shown is the slot the new record would take. With 12 puzzles stored it reads "#13".
  con.PrintNumber(long{p.puzzleCount} + 1);
  con.Print(" *");

  con.Locate(12, 2);
  std::string category = con.LineInputText("What is the puzzle CATEGORY");
  // An empty answer cancels the whole add, with nothing written.
  if (category.empty()) return Phase::EditorMainMenu;
  // A text that is too long is refused, not cut. Only after passing this check is it brought to
  // the field width by FillText.
  if (category.size() > kCategoryWidth)
    return RefuseLength(con, "category", category.size(), kCategoryWidth);
  category = FillText(category, kCategoryWidth);

  con.PrintAt(14, 2, "Type in the puzzle:");
  con.NewLine();
  con.NewLine();
  std::string puzzle = con.LineInputText("");
  if (puzzle.empty()) return Phase::EditorMainMenu;
  if (puzzle.size() > kPuzzleWidth) return RefuseLength(con, "puzzle", puzzle.size(), kPuzzleWidth);
  puzzle = FillText(puzzle, kPuzzleWidth);

  con.PrintAt(18, 2, "Checking for duplication...");
  // Shows the "Checking" line before the scan, which reads up to every stored record.
  con.Present();
  const PuzzleRecord record = PuzzleRecord::FromTexts(category, puzzle);
  // The scan covers records 1 to puzzleCount. A result of 0 means no stored puzzle is equal;
  // otherwise it is the number of the first equal one.
  const int32_t equal = p.puzzles.FirstWithPuzzle(record.puzzle, p.puzzleCount);
  // The read error is taken before `equal` is used, so a scan that could not read the file never
  // leads to a write.
  if (std::optional<FileError> failure = p.puzzles.TakeReadError())
    return ShowFileFailure(p, "The puzzle was not added: SPINWORD.DAT could not be read", *failure,
                           Phase::EditorMainMenu);
  if (equal != 0) {
    con.Cls();
    con.Beep();
    con.PrintAt(12, 20, "THIS PUZZLE ALREADY EXISTS AS PUZZLE #");
    con.PrintNumber(long{equal});
    con.PrintAt(23, 30, "Press any key to continue.");
    con.WaitAnyKey();
    return Phase::EditorMainMenu;
  }
  // Writing at puzzleCount + 1 appends the record. The count rises only after the write succeeds,
  // so a failed write leaves puzzleCount as it was.
  if (auto added = p.puzzles.WritePuzzle(p.puzzleCount + 1, record); !added)
    return ShowFileFailure(p, "The puzzle was not added to SPINWORD.DAT", added.error(),
                           Phase::EditorMainMenu);
  ++p.puzzleCount;
  return Phase::EditorMainMenu;
}

}  // namespace spin
