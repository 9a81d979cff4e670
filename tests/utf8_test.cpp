// UTF-8 as every part of the program reads and writes it: one code point
// encoded, and one decoded with its length, malformed forms refused.
#include "machine/utf8.h"

#include <gtest/gtest.h>

namespace spin {
namespace {

TEST(Utf8, EncodesEachLength) {
  struct Case {
    char32_t cp;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'É', "\xC3\x89"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'░', "\xE2\x96\x91"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "<" + c.bytes) << std::hex << static_cast<uint32_t>(c.cp);
    const Utf8Char back = DecodeUtf8(c.bytes + "tail");
    EXPECT_TRUE(back.valid) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(back.codePoint, c.cp);
    EXPECT_EQ(back.length, c.bytes.size());
  }
}

TEST(Utf8, AMalformedCharacterIsItsFirstByteAlone) {
  const std::string cases[] = {
      "\x80",              // a continuation byte with no lead
      "\xC3",              // cut off by the end
      "\xC3(",             // no continuation byte
      "\xE2\x96",          // three bytes cut short
      "\xC0\x80",          // overlong: U+0000 in two bytes
      "\xC1\xBF",          // overlong: U+007F
      "\xE0\x9F\xBF",      // overlong: U+07FF in three
      "\xF0\x8F\xBF\xBF",  // overlong: U+FFFF in four
      "\xED\xA0\x80",      // a surrogate, U+D800
      "\xED\xBF\xBF",      // U+DFFF
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF8\x88\x80\x80",  // no lead byte at all
      "\xFF",
  };
  for (const std::string& bytes : cases) {
    const Utf8Char c = DecodeUtf8(bytes);
    EXPECT_FALSE(c.valid) << testing::PrintToString(bytes);
    EXPECT_EQ(c.length, 1u) << testing::PrintToString(bytes);
    EXPECT_EQ(c.codePoint, static_cast<unsigned char>(bytes[0])) << testing::PrintToString(bytes);
  }
  EXPECT_EQ(DecodeUtf8("").length, 0u);
  EXPECT_FALSE(DecodeUtf8("").valid);
}

}  // namespace
}  // namespace spin
