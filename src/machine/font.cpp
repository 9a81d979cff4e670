/*
 * Turns 8 x 16 glyph bitmaps back into code page 437 characters through a hash index built once on
 * first use, keyed by the glyph's two 64-bit halves. It also maps code page 437 bytes to Unicode
 * and UTF-8.
 */
#include "machine/font.h"

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "machine/utf8.h"

namespace spin {

extern const char32_t kCp437Unicode[256];

namespace {

// Packs eight rows from `from` into one word, the first row in the high byte; two halves hold all
// 16 rows.
uint64_t Half(const Glyph& g, int from) {
  uint64_t v = 0;
  for (int r = 0; r < 8; ++r) v = (v << 8) | g[from + r];
  return v;
}

struct GlyphKey {
  uint64_t top, bottom;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    return std::hash<uint64_t>()(k.top * 31 + k.bottom);
  }
};

const std::unordered_map<GlyphKey, int, GlyphKeyHash>& GlyphIndex() {
  static const auto index = [] {
    std::unordered_map<GlyphKey, int, GlyphKeyHash> m;
    m.emplace(GlyphKey{0, 0}, ' ');  // the blank before the other empty cells
    // emplace leaves an existing key alone, so where characters share a glyph the lowest code
    // wins.
    for (int ch = 0; ch < 256; ++ch)
      m.emplace(GlyphKey{Half(kFont[ch], 0), Half(kFont[ch], 8)}, ch);
    return m;
  }();
  return index;
}

}  // namespace

int GlyphToChar(const Glyph& rows) {
  const auto& index = GlyphIndex();
  auto it = index.find(GlyphKey{Half(rows, 0), Half(rows, 8)});
  return it == index.end() ? -1 : it->second;
}

// Byte 0 shows as a space.
char32_t Cp437ToUnicode(uint8_t ch) { return ch == 0 ? U' ' : kCp437Unicode[ch]; }

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) AppendUtf8(out, Cp437ToUnicode(c));
  return out;
}

}  // namespace spin
