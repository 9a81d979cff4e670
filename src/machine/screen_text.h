// The screen as text: what each cell shows, read back from its glyph in the
// graphics mode. The screen-text dump, snapshots and tests read the screen
// this way.
#pragma once

#include <string>

#include "machine/machine.h"

namespace spin {

// One line per text row, trailing blanks removed, UTF-8. In the graphics mode
// a cell shows the character whose glyph its pixels hold, or a blank.
std::string ScreenText(const Screen& screen);
// The `count` cells of text row `row` from column `col` (1-based), as
// ScreenText shows them, trailing blanks kept.
std::string ScreenCells(const Screen& screen, int row, int col, int count);

}  // namespace spin
