// The text grid in both screen modes: modes, clearing, colours, the cursor,
// printing with its wrapping rule, scrolling and the console bell.
#include <algorithm>
#include <cstring>

#include "machine/console.h"
#include "machine/font.h"

namespace spin {

// Text mode keeps `cells` and no pixels, and graphics keeps `pixels` and no cells, so any reader
// must check `mode` first. Switching also resets palette, colours and cursor.
void Console::SetScreenMode(ScreenMode mode) {
  Screen& s = m_.screen;
  s.mode = mode;
  s.rows = mode == ScreenMode::Text ? kTextRows : kGraphicsRows;
  s.palette = Palette::Standard();
  s.fg = mode == ScreenMode::Text ? 7 : 15;
  s.bg = 0;
  if (mode == ScreenMode::Text) {
    s.pixels.clear();
    s.cells.assign(kTextRows * kColumns, TextCell{' ', 7, 0});
  } else {
    s.cells.clear();
    s.pixels.assign(kPixelWidth * kPixelHeight, 0);
  }
  s.cursorRow = 1;
  s.cursorCol = 1;
  s.marks.MarkAll();
  Touch();
}

void Console::Cls() {
  Screen& s = m_.screen;
  if (s.mode == ScreenMode::Text)
    std::fill(s.cells.begin(), s.cells.end(), TextCell{' ', s.fg, s.bg});
  else
    std::fill(s.pixels.begin(), s.pixels.end(), uint8_t{0});
  s.cursorRow = 1;
  s.cursorCol = 1;
  s.marks.MarkAll();
  Touch();
}

void Console::Color(int fg) {
  // The mask keeps 0-15, so 17 becomes 1. `drawColor` follows, so later drawing uses the new
  // foreground.
  m_.screen.fg = static_cast<uint8_t>(fg & 15);
  m_.screen.drawColor = m_.screen.fg;
}

void Console::Color(int fg, int bg) {
  Color(fg);
  // The background keeps only 0-7, so 9 becomes 1.
  m_.screen.bg = static_cast<uint8_t>(bg & 7);
}

void Console::Locate(int row, int col) {
  Screen& s = m_.screen;
  // Out-of-range positions are clamped rather than refused: row 0 lands on row 1.
  MoveCursor(std::clamp(row, 1, s.rows), std::clamp(col, 1, kColumns));
}

// No clamping here: PutChar relies on this to park the cursor one past the last column.
void Console::MoveCursor(int row, int col) {
  Screen& s = m_.screen;
  if (row == s.cursorRow && col == s.cursorCol) return;
  s.cursorRow = row;
  s.cursorCol = col;
  // Only the text mode shows the cursor.
  if (s.mode == ScreenMode::Text && s.cursorVisible) Touch();
}

void Console::Locate(int row, int col, bool cursorVisible) {
  Locate(row, col);
  ShowCursor(cursorVisible);
}

void Console::ShowCursor(bool visible) {
  if (m_.screen.cursorVisible == visible) return;
  m_.screen.cursorVisible = visible;
  if (m_.screen.mode == ScreenMode::Text) Touch();
}

// One text row moves up, which in graphics is a band of kCellHeight pixel lines. The cursor stays
// where it is.
void Console::ScrollUp() {
  Screen& s = m_.screen;
  if (s.mode == ScreenMode::Text) {
    std::move(s.cells.begin() + kColumns, s.cells.end(), s.cells.begin());
    std::fill(s.cells.end() - kColumns, s.cells.end(), TextCell{' ', s.fg, s.bg});
  } else {
    const size_t band = static_cast<size_t>(kPixelWidth) * kCellHeight;
    std::move(s.pixels.begin() + band, s.pixels.end(), s.pixels.begin());
    std::fill(s.pixels.end() - band, s.pixels.end(), uint8_t{0});
  }
  s.marks.MarkAll();
  Touch();
}

void Console::NewLine() {
  Screen& s = m_.screen;
  if (s.cursorRow >= s.rows) {
    // The column is set directly because ScrollUp touches the whole screen anyway.
    s.cursorCol = 1;
    ScrollUp();
  } else {
    MoveCursor(s.cursorRow + 1, 1);
  }
}

// Returns whether any cell or pixel changed, so PutChar touches only on a real change. Graphics
// leaves unset glyph bits at attribute 0, which the screen-text reader relies on.
bool Console::DrawGlyph(int row, int col, uint8_t ch) {
  Screen& s = m_.screen;
  const int x0 = (col - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  s.marks.Mark(x0, y0, x0 + kCellWidth, y0 + kCellHeight);
  if (s.mode == ScreenMode::Text) {
    const TextCell cell{ch, s.fg, s.bg};
    if (s.Cell(row, col) == cell) return false;
    s.Cell(row, col) = cell;
    return true;
  }
  const Glyph& g = kFont[ch];
  bool changed = false;
  for (int y = 0; y < kCellHeight; ++y) {
    uint8_t* line = &s.pixels[(y0 + y) * kPixelWidth + x0];
    for (int x = 0; x < kCellWidth; ++x) {
      const uint8_t attr = (g[y] & (0x80 >> x)) ? s.fg : 0;
      changed |= line[x] != attr;
      line[x] = attr;
    }
  }
  return changed;
}

void Console::PutChar(uint8_t ch) {
  Screen& s = m_.screen;
  // Deferred wrap: a character in the last column of the last row does not scroll until another
  // character follows.
  if (s.cursorCol > kColumns) NewLine();
  if (DrawGlyph(s.cursorRow, s.cursorCol, ch)) Touch();
  // Past the last column the wrap waits for the next character.
  MoveCursor(s.cursorRow, s.cursorCol + 1);
}

void Console::Print(std::string_view text) {
  Screen& s = m_.screen;
  const int room = kColumns - s.cursorCol + 1;
  // `room` counts columns cursorCol through kColumns. A text that does not fit starts on a fresh
  // row unless already at column 1; a text longer than a row still wraps character by character.
  if (s.cursorCol != 1 && static_cast<int>(text.size()) > room) NewLine();
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void Console::PrintLine(std::string_view text) {
  if (!text.empty()) Print(text);
  NewLine();
}

// Splits at single blanks. The first row has `firstWidth` columns and later rows `width`. With
// widths 3 and 3, "ab cd" gives "ab" and "cd".
std::vector<std::string> WrapWords(std::string_view text, size_t firstWidth, size_t width) {
  std::vector<std::string> rows(1);
  auto room = [&] { return rows.size() == 1 ? firstWidth : width; };
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    std::string& row = rows.back();
    if (!row.empty() && row.size() + 1 + word.size() <= room()) {
      row += ' ';
      row += word;
      continue;
    }
    // With no room on the first row, that row stays empty and words begin on the next one.
    if (!row.empty() || room() == 0) rows.emplace_back();
    while (word.size() > room()) {
      rows.back() = word.substr(0, room());
      word.remove_prefix(room());
      rows.emplace_back();
    }
    rows.back() = word;
  }
  return rows;
}

void Console::PrintWords(std::string_view text, int leftCol) {
  Screen& s = m_.screen;
  // A cursor parked past the last column gives a first row of width 0.
  const int column = std::min(s.cursorCol, kColumns + 1);
  const std::vector<std::string> rows = WrapWords(text, static_cast<size_t>(kColumns + 1 - column),
                                                  static_cast<size_t>(kColumns + 1 - leftCol));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      NewLine();
      MoveCursor(s.cursorRow, leftCol);
    }
    for (char c : rows[i]) PutChar(static_cast<uint8_t>(c));
  }
}

void Console::Beep() {
  // The console bell: a short tone that holds the program up while it sounds.
  constexpr double kBellSeconds = 0.2;
  const double now = Now();
  // The bell goes straight to the host, outside Sound's queue, so QueuedNotes never counts it.
  host_.PlayTone(ToneEvent{now, kBellSeconds, 800});
  SleepUntil(now + kBellSeconds);
}

}  // namespace spin
