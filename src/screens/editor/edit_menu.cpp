// The EDIT menu: the hub of the editor's second level.
#include "program/program.h"
#include "program/steps.h"
#include "screens/editor/editor_screen.h"

namespace spin {

Phase StepEditMenu(Program& p) {
  Console& con = p.con;
  con.Cls();
  PrintEditBox(con, " SPINWORD EDIT Menu ");
  PrintPuzzleCount(p);
  con.PrintAt(9, 32, "1.  Find The # Of A Puzzle To Edit");
  con.PrintAt(11, 32, "2.  Edit Puzzle & Category");
  con.PrintAt(13, 32, "3.  View Puzzles");
  con.PrintAt(15, 32, "4.  Delete a puzzle.");
  con.PrintAt(17, 32, "5.  Return to Main Editor Menu");
  con.PrintAt(24, 30, "[Select a MENU Option Number]");
  // Keys other than 1 to 5 and Esc are passed over, and the menu waits again. A phase delivered by
  // AwaitKey in place of a key is returned first.
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    const std::string& k = wait.key;
    if (k == "1") return Phase::FindPuzzle;
    if (k == "2") return Phase::LocatePuzzle;
    if (k == "3") return Phase::ViewPuzzles;
    if (k == "4") return Phase::DeletePuzzle;
    // Esc ("\x1b") leaves the same way as option 5.
    if (k == "5" || k == "\x1b") return Phase::EditorMainMenu;
  }
}

}  // namespace spin
