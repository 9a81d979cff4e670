#include "machine/screen_text.h"

#include "machine/font.h"

namespace spin {

namespace {

// The character a graphics cell holds: its pixels must be one colour on
// attribute 0 and form a glyph of the font, as printing leaves them.
int CellCharacter(const Screen& s, int row, int col) {
  Glyph g{};
  int colour = 0;
  for (int y = 0; y < kCellHeight; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < kCellWidth; ++x) {
      uint8_t a = s.Pixel((col - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
      if (a == 0) continue;
      if (colour == 0) colour = a;
      if (a != colour) return ' ';
      bits |= 0x80 >> x;
    }
    g[y] = bits;
  }
  // A cell painted all over holds no glyph on its ground: it is graphics.
  bool solid = true;
  for (uint8_t bits : g) solid = solid && bits == 0xFF;
  if (solid) return ' ';
  int ch = GlyphToChar(g);
  return ch < 0 ? ' ' : ch;
}

// The cells as code page 437 bytes, a cell that shows nothing a blank.
std::string RowBytes(const Screen& s, int row, int col, int count) {
  std::string line;
  for (int c = col; c < col + count; ++c) {
    const int ch = s.mode == ScreenMode::Text ? s.Cell(row, c).ch : CellCharacter(s, row, c);
    line += static_cast<char>(ch == 0 ? ' ' : ch);
  }
  return line;
}

}  // namespace

std::string ScreenText(const Screen& s) {
  std::string out;
  for (int row = 1; row <= s.rows; ++row) {
    std::string line = RowBytes(s, row, 1, kColumns);
    line.erase(line.find_last_not_of(' ') + 1);
    out += Cp437ToUtf8(line);
    out += '\n';
  }
  return out;
}

std::string ScreenCells(const Screen& s, int row, int col, int count) {
  return Cp437ToUtf8(RowBytes(s, row, col, count));
}

}  // namespace spin
