/*
 * Draws what the editor's screens share: the double-lined title box on rows 2 to 4, the puzzle
 * count line, and the report a screen returns through when a file action fails. ShowFileFailure
 * prints the failed action and its reason as wrapped words, and moves the lines after them down by
 * as many rows as the reason took. When the failure says the file was changed elsewhere, it opens
 * the puzzle file again for editing and recounts puzzleCount. ReadFailure takes any pending read
 * error from the puzzle file and, only if there is one, shows that same report.
 */
#include "screens/editor/editor_screen.h"

#include <algorithm>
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

Phase ShowFileFailure(Program& p, std::string_view what, const FileError& failure, Phase next) {
  Console& con = p.con;
  con.Cls();
  con.Beep();
  con.Locate(10, 5);
  con.PrintWords(std::string(what) + ":", 5);
  // The reason may take two rows; what follows moves down with it.
  con.Locate(std::max(12, p.machine.screen.cursorRow + 2), 5);
  con.PrintWords(FileErrorSentence(failure), 5);
  // `gap` is how far below row 12 the reason ended. A reason ending on row 13 gives a gap of 1, so
  // "Nothing has been changed." moves from row 14 to row 15.
  const int gap = p.machine.screen.cursorRow - 12;
  con.PrintAt(14 + gap, 5, "Nothing has been changed.");
  if (failure.ChangedElsewhere()) {
    // Not written blind: the editor takes up the file as it is now.
    if (auto opened = p.puzzles.Open(p.PuzzlePath(), PuzzleFileUse::Edit); !opened) {
      con.PrintAt(16 + gap, 5, "The editor cannot go on:");
      con.Locate(17 + gap, 1);
      con.PrintWords(FileErrorSentence(opened.error()));
      // Without an open file no editor menu can work, so `next` is replaced and the screen leads
      // to the editor question instead.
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
  std::optional<FileError> failure = p.puzzles.TakeReadError();
  if (!failure) return std::nullopt;
  return ShowFileFailure(p, "SPINWORD.DAT could not be read", *failure, next);
}

}  // namespace spin
