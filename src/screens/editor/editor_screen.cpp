#include "screens/editor/editor_screen.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "program/program.h"

namespace spin {

namespace {

// Code page 437 box-drawing characters.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';

}  // namespace

void PrintTitleBox(Console& con, int column, std::string_view title) {
  const std::string rule(title.size(), kHorizontal);
  con.PrintAt(2, column, kTopLeft + rule + kTopRight);
  con.PrintAt(3, column, kVertical + std::string(title) + kVertical);
  con.PrintAt(4, column, kBottomLeft + rule + kBottomRight);
}

void PrintEditBox(Console& con, std::string_view title) { PrintTitleBox(con, 32, title); }

void PrintPuzzleCount(Program& p) {
  Console& con = p.con;
  con.Locate(5, 32);
  con.Print("There Are ");
  con.PrintNumber(long{p.puzzleCount});
  con.Print(" Puzzles.");
}

Phase ShowFileFailure(Program& p, std::string_view what, std::string_view reason, Phase next) {
  Console& con = p.con;
  std::string because(reason);
  if (!because.empty())
    because[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(because[0])));
  con.Cls();
  con.Beep();
  con.Locate(10, 5);
  con.PrintWords(std::string(what) + ":", 5);
  // The reason may take two rows; what follows moves down with it.
  con.Locate(std::max(12, p.machine.screen.cursorRow + 2), 5);
  con.PrintWords(because + ".", 5);
  const int gap = p.machine.screen.cursorRow - 12;
  con.PrintAt(14 + gap, 5, "Nothing has been changed.");
  if (p.puzzles.ChangedElsewhere()) {
    // Not written blind: the editor takes up the file as it is now.
    if (std::string error = p.puzzles.Open(p.PuzzlePath(), PuzzleFileUse::Edit); !error.empty()) {
      con.PrintAt(16 + gap, 5, "The editor cannot go on:");
      con.Locate(17 + gap, 1);
      con.PrintWords(error);
      next = Phase::EditorPrompt;
    } else {
      p.puzzleCount = p.puzzles.CountPuzzles();
      con.PrintAt(16 + gap, 5, "The editor has read SPINWORD.DAT again: it holds");
      con.PrintNumber(long{p.puzzleCount});
      con.Print("puzzles.");
    }
  }
  con.PrintAt(23, 30, "Press any key to continue.");
  con.WaitAnyKey();
  return next;
}

std::optional<Phase> ReadFailure(Program& p, Phase next) {
  std::string error = p.puzzles.TakeReadError();
  if (error.empty()) return std::nullopt;
  return ShowFileFailure(p, "SPINWORD.DAT could not be read", error, next);
}

}  // namespace spin
