// The EDIT screen: the current puzzle's texts replaced as typed, then
// written back, cut or filled to the field widths.
#include "program/program.h"
#include "program/steps.h"
#include "screens/editor/editor_screen.h"

namespace spin {

namespace {

const std::string kBlankRow(79, ' ');

// Takes a new text at row 22 and shows it on its row of the screen.
void ReplaceText(Console& con, const char* heading, const char* label, int row, std::string& text) {
  con.PrintAt(20, 1, heading);
  con.Locate(22, 1);
  text = con.LineInputText("");
  con.PrintAt(20, 1, kBlankRow);
  con.PrintAt(22, 1, kBlankRow);
  con.PrintAt(row, 1, kBlankRow);
  con.PrintAt(row, 1, label);
  con.Print(text);
}

}  // namespace

Phase StepEditScreen(Program& p) {
  Console& con = p.con;
  EditorState& ed = p.editor;
  con.Cls();
  PrintEditBox(con, "        EDIT        ");
  con.Locate(6, 1);
  con.Print("Puzzle #");
  con.PrintNumber(long{ed.currentPuzzle});
  con.PrintAt(8, 1, "PUZZLE: ");
  con.Print(ed.workingPuzzle);
  con.PrintAt(9, 1, "CATEGORY: ");
  con.Print(ed.workingCategory);
  con.PrintAt(12, 1, "Select:     1.  Edit PUZZLE");
  con.PrintAt(14, 13, "2.  Edit CATEGORY");
  con.PrintAt(16, 13, "3.  Delete this puzzle");
  con.PrintAt(18, 13, "4.  Return to EDIT Menu");
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    const std::string& k = wait.key;
    if (k == "1") {
      ReplaceText(con, "Input PUZZLE:", "PUZZLE: ", 8, ed.workingPuzzle);
    } else if (k == "2") {
      ReplaceText(con, "Input CATEGORY:", "CATEGORY: ", 9, ed.workingCategory);
    } else if (k == "3") {
      ed.deleteNumber = ed.currentPuzzle;
      return Phase::ConfirmDeletion;  // the typed texts are not written
    } else if (k == "4") {
      // Written also when nothing changed; no length, empty or duplicate check.
      const PuzzleRecord record = PuzzleRecord::FromTexts(ed.workingCategory, ed.workingPuzzle);
      if (auto saved = p.puzzles.WritePuzzle(ed.currentPuzzle, record); !saved)
        return ShowFileFailure(p, "The puzzle was not saved to SPINWORD.DAT", saved.error(),
                               Phase::EditMenu);
      return Phase::EditMenu;
    }
  }
}

}  // namespace spin
