// Line input: a prompt, "? ", a line edited with the usual keys and ended by
// Enter, then the rules that turn it into a text or a number.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "machine/console.h"

namespace spin {

namespace {

constexpr size_t kMaxLine = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TextField ParseInputText(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::string text;
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) {
      text = std::string(line.substr(i + 1));
      i = line.size();
    } else {
      text = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    }
  } else {
    size_t end = line.find(',', i);
    if (end == std::string_view::npos) end = line.size();
    text = std::string(line.substr(i, end - i));
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    i = end;
  }
  // Nothing but blanks may follow the text (a comma asks for a second item).
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i != line.size()) return {};
  return {true, text};
}

NumberField ParseInputNumber(std::string_view line) {
  // A quoted field is a text, never a number.
  const size_t first = line.find_first_not_of(" \t");
  if (first != std::string_view::npos && line[first] == '"') return {};
  TextField f = ParseInputText(line);
  if (!f.ok) return {};
  const std::string& t = f.text;
  if (t.empty()) return {NumberField::Ok, 0};
  // A decimal number: sign, digits with an optional point, optional exponent.
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return {};
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++expDigits;
    if (expDigits == 0) return {};
  }
  if (i != t.size()) return {};
  std::string norm = t;
  for (char& c : norm)
    if (c == 'D' || c == 'd') c = 'E';
  double v = std::strtod(norm.c_str(), nullptr);
  double r = std::nearbyint(v);  // halves to the even neighbour
  if (!(r >= -32768.0 && r <= 32767.0)) return {NumberField::Overflow, 0};
  return {NumberField::Ok, static_cast<int16_t>(r)};
}

namespace {

// Edits one line at the cursor; returns it when Enter is pressed.
std::string EditLine(Console& con) {
  Screen& s = con.screen();
  bool wasVisible = s.cursorVisible;
  con.ShowCursor(true);
  int startRow = s.cursorRow, startCol = s.cursorCol;
  if (startCol > kColumns) {
    con.NewLine();
    startRow = s.cursorRow;
    startCol = 1;
  }
  std::string line;
  size_t pos = 0;
  size_t shown = 0;  // characters drawn last time, to blank the leftovers

  auto redraw = [&] {
    con.Locate(startRow, startCol);
    std::string view = line + std::string(shown > line.size() ? shown - line.size() : 0, ' ');
    // Draw character by character so the line runs on over the row end; a
    // scroll at the bottom moves the start up.
    for (size_t k = 0; k < view.size(); ++k) {
      int before = s.cursorRow;
      bool atBottom = s.cursorRow == s.rows && s.cursorCol > kColumns;
      con.Print(std::string_view(&view[k], 1));
      if (atBottom && s.cursorRow == before) --startRow;
    }
    shown = line.size();
    const int offset = startCol - 1 + static_cast<int>(pos);
    int row = startRow + offset / kColumns;
    if (row > s.rows) {
      // The line fills the bottom row to its end: the next character goes to
      // the start of a row below it, so that row is scrolled in now and the
      // cursor shows it there.
      con.Locate(s.rows, 1);
      con.NewLine();
      --startRow;
      --row;
    }
    con.Locate(row, offset % kColumns + 1);
  };

  for (;;) {
    // Keys only: a key event that fires meanwhile waits for the line to end.
    std::string k = con.Inkey();
    if (k.empty()) {
      con.WaitForKey();
      continue;
    }
    if (k.size() == 1) {
      unsigned char c = static_cast<unsigned char>(k[0]);
      if (c == 13) break;
      if (c == 8) {
        if (pos > 0) line.erase(--pos, 1);
      } else if (c == 27) {
        line.clear();
        pos = 0;
      } else if (c >= 32 && line.size() < kMaxLine) {
        line.insert(pos++, 1, static_cast<char>(c));
      } else {
        continue;
      }
    } else {
      switch (static_cast<uint8_t>(k[1])) {
        case scan::kLeft:
          if (pos > 0) --pos;
          break;
        case scan::kRight:
          if (pos < line.size()) ++pos;
          break;
        case scan::kHome: pos = 0; break;
        case scan::kEnd: pos = line.size(); break;
        case scan::kDelete:
          if (pos < line.size()) line.erase(pos, 1);
          break;
        default: continue;
      }
    }
    redraw();
  }
  // The cursor goes to the start of the row after the line's last character;
  // a line that ends in the last column leaves no empty row.
  const int end = startCol - 1 + static_cast<int>(line.size());
  const int lastRow = startRow + (end > 0 ? (end - 1) / kColumns : 0);
  con.Locate(lastRow, 1);
  con.NewLine();
  con.ShowCursor(wasVisible);
  return line;
}

}  // namespace

std::string Console::LineInputText(std::string_view prompt) {
  for (;;) {
    Print(prompt);
    Print("? ");
    std::string line = EditLine(*this);
    TextField f = ParseInputText(line);
    if (f.ok) return f.text;
    PrintLine("Redo from start");
  }
}

int16_t Console::LineInputNumber(std::string_view prompt) {
  for (;;) {
    Print(prompt);
    Print("? ");
    std::string line = EditLine(*this);
    NumberField f = ParseInputNumber(line);
    if (f.status == NumberField::Ok) return f.value;
    if (f.status == NumberField::Overflow) PrintLine("Overflow");
    PrintLine("Redo from start");
  }
}

}  // namespace spin
