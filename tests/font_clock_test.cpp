// The character set, and the clock services on the virtual clock.
#include <gtest/gtest.h>

#include "frontends/headless/headless_host.h"
#include "machine/console.h"
#include "machine/font.h"

namespace spin {
namespace {

// Counts the glyph's rows that have at least one pixel lit, so a blank glyph gives 0.
int SetRows(const Glyph& g) {
  int n = 0;
  for (uint8_t row : g) n += row != 0;
  return n;
}

// Every code from 1 to 255 must draw something, except 32 and 255, which may be blank; code 0 is
// not checked.
TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
  for (int ch = 1; ch < 256; ++ch) {
    if (ch == 32 || ch == 255) continue;
    EXPECT_GT(SetRows(kFont[ch]), 0) << ch;
  }
  // The characters the program prints read back as themselves.
  for (int ch : {65, 90, 48, 36, 91, 93, 63, 0xB1, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 24, 25})
    EXPECT_EQ(GlyphToChar(kFont[ch]), ch) << ch;
  // An all-blank glyph reads back as a space.
  EXPECT_EQ(GlyphToChar(Glyph{}), ' ');
}

TEST(Font, DoubleLinesAreNotSingleLines) {
  // ═ and ─, ║ and │: the double line has two strokes where the single has one.
  EXPECT_NE(kFont[0xCD], kFont[0xC4]);
  EXPECT_NE(kFont[0xBA], kFont[0xB3]);
  // The double line has exactly twice as many lit rows as the single line.
  EXPECT_EQ(SetRows(kFont[0xCD]), 2 * SetRows(kFont[0xC4]));
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB\xB1\x18\x19"), "\u2554\u2550\u2557\u2592\u2191\u2193");
}

struct ClockFixture : ::testing::Test {
  // The host's clock starts at 43200.25 seconds, which Timer reports as the time of day.
  ClockFixture() : host(KeyScript{}, 43200.25, 100), con(machine, host) {}
  Machine machine;
  HeadlessHost host;
  Console con;
};

TEST_F(ClockFixture, TimerIsTheTimeOfDayInHundredths) {
  EXPECT_FLOAT_EQ(con.Timer(), 43200.25f);
  con.Pause(1.5);
  // A pause of 1.5 moves the virtual clock on: 43200.25 + 1.5 = 43201.75.
  EXPECT_FLOAT_EQ(con.Timer(), 43201.75f);
}

TEST(Clock, APauseEndsEarlyOnAKeyThatStaysUnread) {
  HeadlessHost host(std::get<KeyScript>(ParseKeyScript("<wait 0.5> X")), 0, 100);
  Machine machine;
  Console con(machine, host);
  con.ForceCapsLock();
  // The script presses X at 0.5, so the 3-second pause ends at 0.5 and leaves the key for Inkey.
  con.Pause(3);
  EXPECT_DOUBLE_EQ(con.Now(), 0.5);
  EXPECT_EQ(con.Inkey(), "X");
}

TEST(Clock, TheSameSeedGivesTheSameNumbersInRange) {
  HeadlessHost host(KeyScript{}, 0, 100);
  Machine machine;
  Console a(machine, host), b(machine, host);
  a.Randomize(43200.0f);
  b.Randomize(43200.0f);
  float previous = -1;
  int repeats = 0;
  for (int i = 0; i < 1000; ++i) {
    float x = a.Rnd();
    EXPECT_EQ(x, b.Rnd());
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 1.0f);
    repeats += x == previous;
    previous = x;
  }
  // Across 1000 draws, no value repeats the one just before it.
  EXPECT_EQ(repeats, 0);
  // Seeds only 0.05 apart must still give different first numbers.
  b.Randomize(43200.05f);
  a.Randomize(43200.0f);
  EXPECT_NE(a.Rnd(), b.Rnd());
}

}  // namespace
}  // namespace spin
