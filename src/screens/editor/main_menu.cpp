// The puzzle editor's entry, its main menu and its way out.
#include "data/champions.h"
#include "program/program.h"
#include "program/steps.h"
#include "program/version.h"
#include "screens/editor/editor_screen.h"

namespace spin {

namespace {

// Option 4: the top ten made new, with a message and a pause before and after
// the writing; or why CHAMP.DAT could not be written.
Expected<void, FileError> ClearChampions(Console& con, const std::filesystem::path& file) {
  con.Cls();
  con.Print("Creating New CHAMP.DAT...");
  con.Pause(2);
  auto written = WriteDefaultChampions(file);
  // The screen is cleared after each record is written; the eleven records
  // go to the disk in one write, so one clearing shows the same.
  con.Cls();
  if (!written) return written;
  con.Print("New CHAMP.DAT Created.");
  con.Pause(2);
  return {};
}

}  // namespace

Phase StepRunEditor(Program& p) {
  p.con.Cls();
  // The editor holds the file's lock from here until it leaves, so that no
  // import or second editor writes to the file meanwhile.
  if (auto opened = p.puzzles.Open(p.PuzzlePath(), PuzzleFileUse::Edit); !opened) {
    // Without its file the editor cannot work: the report, then the editor
    // question again, where the owner may try once more or go on to a game.
    Console& con = p.con;
    con.Cls();
    con.Beep();
    con.PrintAt(10, 5, "The puzzle editor cannot start.");
    con.PrintAt(12, 1, FileErrorSentence(opened.error()));
    con.PrintAt(23, 30, "Press any key to continue.");
    con.WaitAnyKey();
    return Phase::EditorPrompt;
  }
  p.puzzleCount = p.puzzles.CountPuzzles();
  return Phase::EditorMainMenu;
}

Phase StepEditorMainMenu(Program& p) {
  Console& con = p.con;
  con.Cls();
  PrintTitleBox(con, 25, " SPINWORD Editor Main Menu " + std::string(kVersionMark) + " ");
  PrintPuzzleCount(p);
  con.PrintAt(9, 35, "1.  Add Puzzle");
  con.PrintAt(11, 35, "2.  Edit Puzzle");
  con.PrintAt(13, 35, "3.  Play SPINWORD");
  con.PrintAt(15, 35, "4.  Clear Top Ten Wheelers");
  con.PrintAt(17, 35, "5.  Quit");
  con.PrintAt(24, 30, "[Select a MENU Option Number]");
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    const std::string& k = wait.key;
    if (k == "1") return Phase::AddPuzzle;
    if (k == "2") return Phase::EditMenu;
    if (k == "3") {
      p.puzzles.Close();
      con.Cls();
      return Phase::PlayersPrompt;
    }
    if (k == "4") {
      if (auto cleared = ClearChampions(con, p.ChampionsPath()); !cleared)
        return ShowFileFailure(p, "The Top Ten list could not be cleared", cleared.error(),
                               Phase::EditorMainMenu);
      return Phase::EditorMainMenu;
    }
    if (k == "5") return Phase::EditorQuit;
  }
}

Phase StepEditorQuit(Program& p) {
  Console& con = p.con;
  con.SetScreenMode(ScreenMode::Text);
  con.Cls();
  // Insert on and every lock off: not the flags saved at start-up.
  con.SetShiftState(0x80);
  return Phase::End;  // the ending of the program closes the puzzle file
}

}  // namespace spin
