// Reading the two command languages, drawing strings and music strings: a
// letter, then maybe a number; blanks and tabs anywhere are ignored and
// letters may be in either case.
#pragma once

#include <cctype>
#include <optional>
#include <string_view>

namespace spin {

class CommandReader {
 public:
  explicit CommandReader(std::string_view text) : s_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return i_ >= s_.size();
  }
  // The next character, in capitals; 0 at the end.
  char Peek() {
    SkipBlanks();
    return i_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_]))) : 0;
  }
  char Next() {
    char c = Peek();
    if (i_ < s_.size()) ++i_;
    return c;
  }
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  bool NumberAhead() {
    char c = Peek();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '=';
  }
  // A decimal integer with an optional sign. Nothing when there are no
  // digits or the value is beyond any the languages take.
  std::optional<long> Integer() {
    bool negative = false;
    if (Accept('-'))
      negative = true;
    else
      Accept('+');
    long value = 0;
    int digits = 0;
    for (char c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
      ++i_;
      if (++digits > 9) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
  }
  // A variable name of a reference: everything up to the closing ";".
  std::optional<std::string_view> Name() {
    SkipBlanks();
    size_t end = s_.find(';', i_);
    if (end == std::string_view::npos || end == i_) return std::nullopt;
    std::string_view name = s_.substr(i_, end - i_);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    i_ = end + 1;
    return name;
  }

 private:
  void SkipBlanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace spin
