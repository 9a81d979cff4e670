// The choice of a puzzle by its number.
#include "program/program.h"
#include "program/steps.h"
#include "screens/editor/editor_screen.h"

namespace spin {

Phase StepLocatePuzzle(Program& p) {
  Console& con = p.con;
  con.Cls();
  PrintEditBox(con, "    LOCATE PUZZLE   ");
  con.Locate(12, 1);
  const int16_t n = con.LineInputNumber("What Puzzle # Do You Want To Edit ");
  // Any number outside 1 to puzzleCount only beeps and goes back. With no puzzles stored, every
  // number is refused.
  if (n < 1 || n > p.puzzleCount) {
    con.Beep();
    return Phase::EditMenu;
  }
  // Set before the read, so currentPuzzle holds n even when the read fails and the failure screen
  // is shown.
  p.editor.currentPuzzle = n;
  const PuzzleRecord record = p.puzzles.ReadPuzzle(n);
  if (auto failed = ReadFailure(p, Phase::EditMenu)) return *failed;
  p.editor.workingCategory = std::string(record.Category());
  p.editor.workingPuzzle = std::string(record.Puzzle());
  return Phase::EditScreen;
}

}  // namespace spin
