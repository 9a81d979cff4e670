// The viewer: twenty records a page, moved with the cursor keys of the grey
// block and of the keypad, which are trapped while the viewer runs.
#include <algorithm>

#include "program/program.h"
#include "program/steps.h"
#include "screens/editor/editor_screen.h"

namespace spin {

namespace {

constexpr int kPageRecords = 20;

// The navigation traps, laid out like the table of keys they stand for:
// the step added to the view start, or a jump to the first or last page.
enum class Move { By, Home, End };
struct Navigation {
  int trap;
  Move move;
  int32_t step;
};
constexpr Navigation kNavigation[] = {
    {11, Move::By, -1},   // Up, keypad
    {15, Move::By, -1},   // Up, grey block
    {14, Move::By, +1},   // Down, keypad
    {16, Move::By, +1},   // Down, grey block
    {17, Move::By, -20},  // Page Up, grey block
    {19, Move::By, -20},  // Page Up, keypad
    {18, Move::By, +20},  // Page Down, grey block
    {20, Move::By, +20},  // Page Down, keypad
    {21, Move::Home, 0},  // Home, grey block
    {22, Move::Home, 0},  // Home, keypad
    {23, Move::End, 0},   // End, grey block
    {24, Move::End, 0},   // End, keypad
};

void SetNavigationTraps(Console& con, TrapState state) {
  for (const Navigation& n : kNavigation) con.SetTrap(n.trap, state);
}

// The handlers apply no bounds; the page routine brings the start back into
// range. The start is kept within a few pages of the record range all the
// same, so no sum on it can leave 32 bits.
void AttachNavigation(Program& p) {
  for (const Navigation& n : kNavigation) {
    if (p.machine.keyboard.traps[n.trap].attached) continue;  // never detached
    p.AttachHandler(n.trap, [n](Program& prog) -> std::optional<Phase> {
      int32_t& start = prog.editor.viewStart;
      switch (n.move) {
        case Move::By:
          start = std::clamp(start + n.step, -kMaxPuzzles, kMaxPuzzles + kPageRecords);
          break;
        case Move::Home: start = 1; break;
        case Move::End: start = int32_t{prog.puzzleCount} - 19; break;
      }
      return Phase::ViewPage;
    });
  }
}

}  // namespace

Phase StepViewPuzzles(Program& p) {
  Console& con = p.con;
  // The traps are held, not yet on, while the start number is typed: a
  // navigation key pressed then is kept and acts once the number is in.
  SetNavigationTraps(con, TrapState::Held);
  con.Cls();
  PrintEditBox(con, "   SPINWORD VIEW    ");
  PrintPuzzleCount(p);
  con.Locate(12, 2);
  p.editor.viewStart = con.LineInputNumber("Enter Puzzle # to start view: ");
  SetNavigationTraps(con, TrapState::On);
  return Phase::ViewPage;
}

// The page routine, run on entry and after every navigation key. A
// navigation key abandons it wherever it is and starts it again.
Phase StepViewPage(Program& p) {
  Console& con = p.con;
  EditorState& ed = p.editor;
  const int32_t count = p.puzzleCount;
  if (ed.viewStart <= 0) ed.viewStart = 1;
  if (ed.viewStart > count) {
    // Nothing is drawn: the screen keeps what it showed.
    ed.viewStart = count - 19;
  } else {
    ed.viewEnd = ed.viewStart + 19;
    con.Locate(1, 1);
    for (int32_t n = ed.viewStart; n <= ed.viewEnd; ++n) {
      if (auto next = p.ServeEvents()) return *next;
      const PuzzleRecord record = p.puzzles.ReadPuzzle(n);
      // Printed over the row's old line, whose longer tail stays visible.
      con.PrintNumber(long{n});
      con.Print(" ");
      con.Print(record.Category());
      con.Print(" ");
      con.Print(record.Puzzle());
      con.NewLine();
    }
    if (std::optional<FileError> failure = p.puzzles.TakeReadError()) {
      SetNavigationTraps(con, TrapState::Off);
      return ShowFileFailure(p, "SPINWORD.DAT could not be read", *failure, Phase::EditMenu);
    }
    if (count <= ed.viewEnd) {
      const std::string blanks(79, ' ');
      for (int32_t row = count - ed.viewStart + 2; row <= 21; ++row) con.PrintAt(row, 1, blanks);
    }
    con.Locate(22, 1);
    con.PrintLine("Press   Up Arrow [\x18] to move back a page.");
    con.PrintLine("Press Down Arrow [\x19] to move forward a page.");
    con.Print("Press [Esc] to return to EDIT Menu.");
    AttachNavigation(p);
  }
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    if (wait.key == "\x1b") {
      SetNavigationTraps(con, TrapState::Off);
      return Phase::EditMenu;
    }
  }
}

}  // namespace spin
