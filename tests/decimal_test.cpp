// Reading decimal numbers: what the key script's waits and the command line
// accept, the same on every standard library.
#include "machine/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording/key_script.h"

namespace spin {
namespace {

TEST(ParseDecimal, TakesPlainDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"2", 2.0},
      {"0.25", 0.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"00012", 12.0},
      {"-1.5", -1.5},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"2.5e-1", 0.25},
      {"1e-310", 1e-310},  // subnormal, but a number
      // Not decimals, though strtod reads them.
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"+1", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1,5", std::nullopt},
      // Incomplete.
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      // Out of range of a double.
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1e-400", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = ParseDecimal(c.text);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
  EXPECT_TRUE(std::signbit(*ParseDecimal("-0")));
}

TEST(ParseDecimal, KeyScriptWaitsUseIt) {
  struct Case {
    const char* script;
    std::optional<double> wait;  // nothing: the script is refused
  } cases[] = {
      {"<wait 0.25> X", 0.25}, {"<wait 1e1> X", 10.0}, {"<wait -0> X", 0.0},
      {"<wait -1> X", {}},     {"<wait +1> X", {}},    {"<wait  1> X", {}},
      {"<wait 0x1> X", {}},    {"<wait inf> X", {}},   {"<wait 1e999> X", {}},
  };
  for (const Case& c : cases) {
    auto parsed = ParseKeyScript(c.script);
    if (!c.wait) {
      EXPECT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.script;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << c.script;
    EXPECT_EQ(*ScriptItems(std::get<KeyScript>(parsed)).at(0).wait, *c.wait) << c.script;
  }
}

}  // namespace
}  // namespace spin
