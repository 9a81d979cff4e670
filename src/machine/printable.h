// Text from outside the program (a key script, a command line, a file name)
// as it may be shown in a message on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace spin {

// The longest text a message shows, in characters.
inline constexpr size_t kShownCharacters = 40;

// `text` with every character a terminal could act on or hide written as an
// escape (\t, \n, \r, \\, \xNN for other control characters and for bytes
// that are not UTF-8, \u{NNNN} for invisible and direction-changing
// characters), cut after `maxCharacters` characters with "..." to show it
// goes on. Printable UTF-8 is kept as it is.
std::string Printable(std::string_view text, size_t maxCharacters = kShownCharacters);

}  // namespace spin
