#include "machine/decimal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace spin {

std::optional<double> ParseDecimal(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  // strtod also reads blanks, hexadecimal, "inf" and "nan"; none of them is
  // made of these characters. (The program never sets a locale, so the
  // decimal point is '.'.)
  if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
  const std::string token(text);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return std::nullopt;
  // Out of range: too large, or so small that it reads as 0. (A number in the
  // subnormal range is kept, as from_chars keeps it.)
  if (errno == ERANGE && (value == 0 || std::isinf(value))) return std::nullopt;
  return value;
}

}  // namespace spin
