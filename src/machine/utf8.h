// UTF-8, the text of the world outside the machine (key scripts, the puzzle
// text form, the dumps, the host's typed text): one code point encoded, and
// one decoded with its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace spin {

// Appends the UTF-8 bytes of code point `cp` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// The character that starts `text`. Well-formed (`valid`): its code point and
// its length in bytes. Otherwise (a stray or missing continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF, a character cut off by
// the end of `text`): the first byte alone, length 1, as its own value. An
// empty `text` has length 0.
struct Utf8Char {
  char32_t codePoint = 0;
  size_t length = 0;
  bool valid = false;
};
Utf8Char DecodeUtf8(std::string_view text);

}  // namespace spin
