/*
 * Draws a notice's text as white characters in the machine's 8x16 font on a red band kPixelWidth
 * wide, for WindowHost to scale over the foot of its picture. Words wrap at 78 columns inside a
 * 4-pixel margin, and the band's height follows the number of lines.
 */
#include "frontends/window/window_notice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/font.h"

namespace spin {

RgbImage NoticePicture(const std::string& text) {
  constexpr size_t kColumns = 78;
  constexpr int kMargin = 4;
  // Words into lines; a word longer than a line is cut.
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    // With no space left, find gives npos and min clamps it to the text's end; two spaces in a row
    // give an empty word, skipped below.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at).substr(0, kColumns);
    at = end + 1;
    if (word.empty()) continue;
    // A 70-character line and an 8-character word would need 79 columns, so the word starts a new
    // line.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > kColumns)
      lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
  }
  RgbImage image;
  image.width = kPixelWidth;
  // Even empty text keeps one empty line, so the band is at least 16 + 8 = 24 pixels tall.
  image.height = static_cast<int>(lines.size()) * 16 + 2 * kMargin;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  const uint8_t paper[] = {0xAA, 0x00, 0x00}, ink[] = {0xFF, 0xFF, 0xFF};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t line = static_cast<size_t>(y - kMargin) / 16;
      const int column = (x - kMargin) / 8;
      bool lit = false;
      if (y >= kMargin && line < lines.size() && x >= kMargin &&
          column < static_cast<int>(kColumns) && static_cast<size_t>(column) < lines[line].size()) {
        const auto c = static_cast<uint8_t>(lines[line][static_cast<size_t>(column)]);
        // Bytes outside printable ASCII, including each byte of a UTF-8 sequence, show as '?'.
        const uint8_t shown = c >= 0x20 && c < 0x7F ? c : '?';
        lit = (kFont[shown][static_cast<size_t>(y - kMargin) % 16] >> (7 - (x - kMargin) % 8)) & 1;
      }
      const uint8_t* colour = lit ? ink : paper;
      std::memcpy(&image.rgb[(static_cast<size_t>(y) * image.width + x) * 3], colour, 3);
    }
  }
  return image;
}

}  // namespace spin
