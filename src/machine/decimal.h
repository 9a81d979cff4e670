// Reading a decimal number from a token, the same on every standard library
// (some have no floating-point std::from_chars).
#pragma once

#include <optional>
#include <string_view>

namespace spin {

// The whole of `text` as a decimal number: digits with an optional point,
// an optional leading '-' and an optional exponent ("2", "0.25", "1e3").
// Nothing else is taken: no blanks, no leading '+', no hexadecimal, no
// "inf" or "nan"; a number too large for a double, or so small that it
// would read as 0, is refused.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace spin
