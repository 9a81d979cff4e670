// Pieces the editor's screens share: the title boxes, the wait for any key,
// the report of a file that could not be written.
#pragma once

#include <optional>
#include <string_view>

#include "data/file_error.h"
#include "program/phase.h"

namespace spin {

class Console;
struct Program;

// A double-lined box at rows 2 to 4 starting at `column`, around the one-line
// `title` (the box is two characters wider than the title).
void PrintTitleBox(Console& con, int column, std::string_view title);

// The box of the EDIT menu and the screens behind it: 22 characters at
// column 32.
void PrintEditBox(Console& con, std::string_view title);

// Row 5, column 32: "There Are ", the puzzle count as a printed number, " Puzzles.".
void PrintPuzzleCount(Program& p);

// A change to a file failed and was undone: says so in plain words, waits
// for a key and returns `next`, the menu the screen leads back to. When the
// change failed because another program had replaced the puzzle file or
// changed its length, the editor opens the file again as it is now and says
// how many puzzles it holds; if it cannot, it leaves for the editor question.
Phase ShowFileFailure(Program& p, std::string_view what, const FileError& failure, Phase next);

// After reading the puzzle file: the failure screen, leading to `next`, when
// a read failed.
std::optional<Phase> ReadFailure(Program& p, Phase next);
}  // namespace spin
