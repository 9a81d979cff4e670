/*
 * Rewrites outside text so that a terminal shows every character as visible text. Each UTF-8
 * character is decoded in turn and either kept as its own bytes or written as an escape. The
 * number of characters written is capped.
 */
#include "machine/printable.h"

#include <cstdint>
#include <cstdio>

#include "machine/utf8.h"

namespace spin {

namespace {

// Characters that print nothing, join or reorder what is around them, or that
// a terminal takes as a command.
bool Hidden(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE007F);
}

}  // namespace

std::string Printable(std::string_view text, size_t maxCharacters) {
  std::string out;
  size_t shown = 0;
  // `shown` counts the characters written, an escape counting as one, and is checked before
  // decoding. So "..." comes only when text is left over: with a limit of 3, "abcd" gives "abc..."
  // and "abc" stays "abc".
  for (size_t at = 0; at < text.size(); ++shown) {
    if (shown == maxCharacters) {
      out += "...";
      break;
    }
    const Utf8Char c = DecodeUtf8(text.substr(at));
    const char32_t cp = c.codePoint;
    const size_t length = c.length;
    const bool wellFormed = c.valid;
    char escape[16];
    if (!wellFormed) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(cp));
      out += escape;
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (Hidden(cp) && cp < 0x80) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(cp));
      out += escape;
    } else if (Hidden(cp)) {
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(cp));
      out += escape;
    } else {
      out += text.substr(at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace spin
