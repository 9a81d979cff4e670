// The text screen's character set: code page 437 as 8 x 16 glyphs, one byte a
// row, the leftmost pixel in the high bit. Generated at build time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spin {

using Glyph = std::array<uint8_t, 16>;
extern const std::array<Glyph, 256> kFont;

// The code page 437 character whose glyph has exactly these rows, or -1.
// A cell of no pixels reads as the blank.
int GlyphToChar(const Glyph& rows);

// The Unicode code point of a code page 437 byte, as it is shown in text dumps.
char32_t Cp437ToUnicode(uint8_t ch);

// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace spin
