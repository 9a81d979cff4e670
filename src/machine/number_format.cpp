/*
 * Writes numbers in the program's printed form, with a sign place (minus or blank) before the
 * digits; NumberText adds a blank after. A float that is not whole, or is 1e7 or more, goes
 * through %G with 7 significant digits, loses a leading 0, and gets its exponent rewritten. The
 * money forms round to whole dollars and right-justify in a fixed field, with a leading % when the
 * text does not fit.
 */
#include "machine/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace spin {

std::string DecimalText(long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

std::string NumberText(long value) { return DecimalText(value) + " "; }

std::string DecimalText(float value) {
  const double v = value;
  const double mag = std::fabs(v);
  // Negative zero prints with a blank, not a minus.
  const char* sign = std::signbit(v) && v != 0 ? "-" : " ";
  // 3.0f gives " 3"; 12345678 is not below 1e7 and becomes " 1.234568E+07".
  if (mag == std::floor(mag) && mag < 1e7) return sign + std::to_string(static_cast<long>(mag));
  // At most 7 significant digits; exponent form for large and tiny values.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", mag);
  std::string s = buf;
  auto e = s.find('E');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  std::string exp = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  // 0.25 prints as ".25".
  if (mant.rfind("0.", 0) == 0) mant.erase(0, 1);  // .5, not 0.5
  if (!exp.empty()) {
    // E+07: a sign and at least two digits.
    char esign = exp[1];
    int digits = std::atoi(exp.c_str() + 2);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", esign, digits);
    exp = eb;
  }
  return sign + mant + exp;
}

std::string NumberText(float value) { return DecimalText(value) + " "; }

namespace {

std::string WholeDollars(float value, bool& negative) {
  // nearbyint rounds in the current rounding mode; under the default, halves go to even, so 2.5
  // gives 2.
  double r = std::nearbyint(static_cast<double>(value));
  negative = r < 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
  return buf;
}

}  // namespace

std::string MoneyDollar8(float value) {
  bool negative = false;
  std::string text = "$" + WholeDollars(value, negative);
  if (negative) text = "-" + text;
  // -1234567 gives "-$1234567", nine characters, so "%-$1234567" is returned.
  if (text.size() > 8) return "%" + text;
  return std::string(8 - text.size(), ' ') + text;
}

std::string MoneyHub10(float value) {
  bool negative = false;
  std::string digits = WholeDollars(value, negative);
  if (negative) digits = "-" + digits;
  // 123 gives "  123", so the result is "  $  123  "; six or more characters become % and the
  // digits, widening the result.
  std::string field =
      digits.size() > 5 ? "%" + digits : std::string(5 - digits.size(), ' ') + digits;
  return "  $" + field + "  ";
}

}  // namespace spin
