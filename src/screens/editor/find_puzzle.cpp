// The search screen: a puzzle found by its whole text.
#include "program/program.h"
#include "program/steps.h"
#include "screens/editor/editor_screen.h"

namespace spin {

Phase StepFindPuzzle(Program& p) {
  Console& con = p.con;
  con.Cls();
  PrintEditBox(con, "    PUZZLE SEARCH   ");
  con.Locate(10, 2);
  const std::string sought = con.LineInputText("Input The Puzzle To Find: ");
  // Compared as stored: filled with blanks or cut to 40, letter case counting.
  const int32_t n = p.puzzles.FirstWithPuzzle(MakePuzzleField(sought), p.puzzleCount);
  if (auto failed = ReadFailure(p, Phase::EditMenu)) return *failed;
  if (n == 0) {
    con.PrintAt(12, 20, "THIS PUZZLE IS NOT IN THE DATA FILE");
    con.PrintAt(20, 30, "Press any key to continue.");
    con.WaitAnyKey();
    return Phase::EditorMainMenu;  // the main menu, not the EDIT menu
  }
  const PuzzleRecord record = p.puzzles.ReadPuzzle(n);
  p.editor.workingCategory = std::string(record.Category());
  p.editor.workingPuzzle = std::string(record.Puzzle());
  con.Beep();
  p.editor.currentPuzzle = static_cast<int16_t>(n);
  con.Locate(12, 2);
  con.Print("This is puzzle #");
  con.PrintNumber(long{n});
  con.NewLine();
  con.Print("It is in CATEGORY: ");
  con.Print(p.editor.workingCategory);
  con.PrintAt(24, 30, "Press any key to EDIT.");
  con.WaitAnyKey();
  return Phase::EditScreen;
}

}  // namespace spin
