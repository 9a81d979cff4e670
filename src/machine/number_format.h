// The printed forms of numbers and money, as the program's PRINT and its
// formats write them.
#pragma once

#include <string>

namespace spin {

// The ordinary number form of an integer: sign place, digits, trailing blank.
std::string NumberText(long value);
// The ordinary number form of a single-precision number (at most 7
// significant digits, exponent form beyond).
std::string NumberText(float value);
// The same without the trailing blank: the decimal text used to build texts.
std::string DecimalText(long value);
std::string DecimalText(float value);
// "$$######": 8 characters, dollar sign right before the first digit.
std::string MoneyDollar8(float value);
// "  $#####  ": 10 characters.
std::string MoneyHub10(float value);

}  // namespace spin
