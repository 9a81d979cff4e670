// Deletion: a puzzle chosen by number (or from the EDIT screen), confirmed,
// then the last record moved into its slot and the file cut by one record.
#include "program/program.h"
#include "program/steps.h"
#include "program/yes_no.h"
#include "screens/editor/editor_screen.h"

namespace spin {

Phase StepDeletePuzzle(Program& p) {
  Console& con = p.con;
  con.Cls();
  PrintEditBox(con, "    DELETE PUZZLE   ");
  con.Locate(10, 2);
  const int16_t n = con.LineInputNumber("Input the Puzzle # to Delete:");
  if (n < 1 || n > p.puzzleCount) return Phase::EditMenu;  // no message
  const PuzzleRecord record = p.puzzles.ReadPuzzle(n);
  if (auto failed = ReadFailure(p, Phase::EditMenu)) return *failed;
  con.Locate(6, 1);
  con.Print("Puzzle #");
  con.PrintNumber(long{n});
  con.NewLine();
  con.PrintAt(8, 1, "PUZZLE: ");
  con.Print(record.Puzzle());
  con.PrintAt(9, 1, "CATEGORY: ");
  con.Print(record.Category());
  con.PrintAt(10, 1, std::string(80, ' '));  // clears the prompt line
  p.editor.deleteNumber = n;
  return Phase::ConfirmDeletion;
}

Phase StepConfirmDeletion(Program& p) {
  Console& con = p.con;
  const int16_t n = p.editor.deleteNumber;
  // The first letter of the line typed answers.
  const YesNoAnswer answer = AskYesNo(YesNoLetters::EitherCase, [&con] {
    con.Locate(20, 1);
    const std::string line = con.LineInputText("Verify Deletion of this Puzzle (Y or N)");
    return KeyOrPhase{line.substr(0, 1), std::nullopt};
  });
  if (!answer.yes) return Phase::EditMenu;
  con.Locate(22, 1);
  con.Print("DELETING PUZZLE #");
  con.PrintNumber(long{n});
  con.NewLine();
  con.Pause(1);
  const auto removed = p.puzzles.RemoveRecord(n, p.puzzleCount);
  p.puzzleCount = p.puzzles.CountPuzzles();
  if (!removed)
    return ShowFileFailure(p, "The puzzle was not deleted from SPINWORD.DAT", removed.error(),
                           Phase::EditMenu);
  return Phase::EditMenu;  // no message: the EDIT menu shows the new count
}

}  // namespace spin
