// The wheel: its tables, the spin's steps, landing, palette frames and
// position rule, the flourish, and the pacing of both.
#include "screens/game/wheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "recording_host.h"
#include "screens/game/wheel_table.h"

namespace spin {
namespace {

using testing::RecordedProgram;

TEST(WheelTable, EachRoundHasItsSpecialWedges) {
  struct Case {
    int round, bankrupt, loseTurn, freeSpin;
  } cases[] = {{1, 1, 1, 1}, {2, 1, 1, 1}, {3, 2, 1, 0}, {4, 2, 1, 0}, {5, 2, 1, 0}};
  for (const Case& c : cases) {
    std::map<int, int> count;
    for (int i = 1; i <= kWedges; ++i) ++count[std::min(WheelValue(c.round, i), 2)];
    EXPECT_EQ(count[-1], c.bankrupt) << c.round;
    EXPECT_EQ(count[0], c.loseTurn) << c.round;
    EXPECT_EQ(count[1], c.freeSpin) << c.round;
    EXPECT_EQ(WheelValue(c.round, 1), kBankrupt) << c.round;
  }
  // Rounds 4 and 5 differ in one wedge only.
  for (int i = 1; i <= kWedges; ++i)
    if (i != 20) {
      EXPECT_EQ(WheelValue(4, i), WheelValue(5, i)) << i;
    }
  EXPECT_EQ(WheelValue(4, 20), 250);
  EXPECT_EQ(WheelValue(5, 20), 200);
}

TEST(PaletteFrames, WedgeColoursRotateAndTheRestStays) {
  // Blue, green, red levels.
  const PackedColor black = PackColor(0, 0, 0), green = PackColor(0, 40, 0),
                    yellow = PackColor(0, 45, 45), blue = PackColor(40, 0, 0),
                    red = PackColor(0, 0, 40), magenta = PackColor(40, 0, 40),
                    orange = PackColor(0, 30, 40);
  // The wedges' attributes 3 to 7: each frame moves the colours one down.
  const PackedColor wedges[kPaletteFrames][5] = {
      {yellow, blue, red, magenta, orange},  // frame 1
      {blue, red, magenta, orange, yellow},  // frame 2
      {red, magenta, orange, yellow, blue},  // frame 3
      {magenta, orange, yellow, blue, red},  // frame 4
      {orange, yellow, blue, red, magenta},  // frame 5
  };
  // Attributes 0-2 and 8-15 are the same in every frame.
  const std::map<int, PackedColor> rest = {
      {0, black},
      {1, black},
      {2, green},
      {8, PackColor(60, 0, 0)},
      {9, PackColor(60, 0, 0)},
      {10, PackColor(0, 60, 0)},
      {11, PackColor(0, 0, 60)},
      {12, PackColor(0, 0, 60)},
      {13, PackColor(0, 60, 60)},
      {14, PackColor(60, 60, 60)},
      {15, PackColor(0, 30, 30)},
  };
  for (int f = 1; f <= kPaletteFrames; ++f) {
    const auto frame = PackedPaletteFrame(f);
    for (int a = 0; a < 16; ++a) {
      const PackedColor expected = a >= 3 && a <= 7 ? wedges[f - 1][a - 3] : rest.at(a);
      EXPECT_EQ(frame[a], expected) << "frame " << f << " attribute " << a;
    }
  }
}

TEST(SpinStepCount, RoundsHalfToEven) {
  struct Case {
    float r;
    int n;
  } cases[] = {
      // 12 r = 1.5, 4.5, 7.5 and 10.5 are the ties a 24-bit r can hit.
      {0.125f, 20},
      {0.375f, 22},
      {0.625f, 26},
      {0.875f, 28},
      // and round to the nearest elsewhere
      {0.0f, 18},
      {0.04f, 18},
      {0.042f, 19},
      {0.5f, 24},
      {0.99999994f, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(SpinStepCount(c.r), c.n) << c.r;
  // 18 and 30 half as likely as each count between.
  std::map<int, int> count;
  for (int i = 0; i < 1200; ++i) ++count[SpinStepCount((i + 0.25f) / 1200)];
  EXPECT_EQ(count[18], 50);
  EXPECT_EQ(count[30], 50);
  for (int n = 19; n < 30; ++n) EXPECT_EQ(count[n], 100) << n;
}

class SpinTest : public ::testing::Test {
 protected:
  SpinTest() {
    LoadPaletteFrames(p());
    p().con.Color(14);
  }
  Program& p() { return rp_.p; }
  testing::RecordingHost& host() { return rp_.host; }
  int FrameInForce() {
    for (int f = 1; f <= kPaletteFrames; ++f)
      if (p().machine.screen.palette.colors == p().wheel.frames[f - 1]) return f;
    return 0;
  }
  RecordedProgram rp_;
};

TEST_F(SpinTest, LandingFramesAndWheelPosition) {
  struct Case {
    int position, round, steps;
    int value, frame, nextPosition;
  } cases[] = {
      {0, 1, 18, 250, 4, 6},    // indices 1-19: BANKRUPT, FREE SPIN, LOSE TURN passed
      {0, 1, 30, 500, 1, 0},    // index 7 (30 mod 24 + 1), four specials passed
      {0, 2, 18, 250, 4, 6},    // round 2 alike
      {6, 1, 18, -1, 5, 0},     // indices 7-24 and 1: lands on BANKRUPT
      {3, 3, 20, 900, 4, 7},    // indices 4-24: LOSE TURN and BANKRUPT, 3 + 2 x 20
      {5, 4, 19, -1, 5, 2},     // indices 6-24 and 1: LOSE TURN, BANKRUPT, BANKRUPT
      {11, 5, 24, 600, 1, 11},  // indices 12-24 and 1-12: three specials, 11 + 3 x 24
  };
  for (const Case& c : cases) {
    p().wheel.position = c.position;
    p().game.roundNumber = static_cast<int16_t>(c.round);
    const int16_t value = SpinWheel(p(), c.steps);
    EXPECT_EQ(value, c.value) << c.position << " " << c.round << " " << c.steps;
    EXPECT_EQ(p().game.landedValue, c.value);
    EXPECT_EQ(FrameInForce(), c.frame) << c.position << " " << c.round << " " << c.steps;
    EXPECT_EQ(p().wheel.position, c.nextPosition) << c.position << " " << c.round << " " << c.steps;
  }
}

TEST_F(SpinTest, EveryStepShowsItsValueFrameAndClickOnAFixedSchedule) {
  const double start = host().now = 10.0;
  SpinWheel(p(), 18);
  ASSERT_EQ(host().frames.size(), 19u);
  ASSERT_EQ(host().clicks.size(), 19u);
  // The first round's wedges from index 1, as the hub shows them.
  const char* hubs[19] = {" BANKRUPT ", "  $  750  ", "  $  800  ", "  $  300  ", "  $  200  ",
                          "  $  100  ", "  $  500  ", "  $  400  ", "  $  300  ", "  $  200  ",
                          " FREE SPIN", "  $  700  ", "  $  200  ", "  $  150  ", "  $  450  ",
                          " LOSE TURN", "  $  200  ", "  $  400  ", "  $  250  "};
  for (int s = 0; s <= 18; ++s) {
    const auto& frame = host().frames[s];
    EXPECT_DOUBLE_EQ(frame.at, start + s * kWheelStepSeconds) << s;
    EXPECT_DOUBLE_EQ(host().clicks[s], start + s * kWheelStepSeconds) << s;
    EXPECT_EQ(frame.palette.colors, PackedPaletteFrame(s % 5 + 1)) << s;
    EXPECT_EQ(frame.hub, hubs[s]) << s;
  }
  EXPECT_DOUBLE_EQ(host().now, start + 19 * kWheelStepSeconds);
  EXPECT_EQ(p().machine.screen.cursorRow, 14);
  EXPECT_EQ(p().machine.screen.cursorCol, 46);
}

TEST_F(SpinTest, HubTexts) {
  EXPECT_EQ(HubText(5000), "  $ 5000  ");
  EXPECT_EQ(HubText(100), "  $  100  ");
  EXPECT_EQ(HubText(1), " FREE SPIN");
  EXPECT_EQ(HubText(0), " LOSE TURN");
  EXPECT_EQ(HubText(-1), " BANKRUPT ");
}

TEST_F(SpinTest, WithTheSoundOffTheSpinIsSilentButTheSame) {
  SpinWheel(p(), 25);
  const auto withSound = host().frames;
  const int position = p().wheel.position;
  RecordedProgram quiet;
  LoadPaletteFrames(quiet.p);
  quiet.p.con.Color(14);
  quiet.p.game.soundFlag = -1;
  SpinWheel(quiet.p, 25);
  EXPECT_TRUE(quiet.host.clicks.empty());
  EXPECT_TRUE(quiet.host.stops.empty());
  ASSERT_EQ(quiet.host.frames.size(), withSound.size());
  for (size_t i = 0; i < withSound.size(); ++i) {
    EXPECT_EQ(quiet.host.frames[i].at, withSound[i].at);
    EXPECT_EQ(quiet.host.frames[i].hub, withSound[i].hub);
    EXPECT_EQ(quiet.host.frames[i].palette, withSound[i].palette);
  }
  EXPECT_EQ(quiet.p.wheel.position, position);
}

TEST_F(SpinTest, TheSpinIsSeededFromTheClock) {
  // The time of day when the spin starts seeds the draw of its step count:
  // each of these clocks lands the first round's wheel, from position 0,
  // where it always does, and no two alike.
  struct Case {
    double timeOfDay;
    size_t steps;  // the clicks: one a step, the starting one included
    int value;
  } cases[] = {
      {43205.0, 28, 300},  // 27 steps: index 4
      {43207.0, 23, 250},  // 22 steps: index 23
      {3600.5, 21, 400},   // 20 steps: index 21
  };
  for (const Case& c : cases) {
    RecordedProgram rp;
    LoadPaletteFrames(rp.p);
    rp.p.game.roundNumber = 1;
    rp.host.startClock = c.timeOfDay;
    EXPECT_EQ(SpinWheel(rp.p), c.value) << c.timeOfDay;
    EXPECT_EQ(rp.host.clicks.size(), c.steps) << c.timeOfDay;
  }
}

TEST_F(SpinTest, TheFlourishTicksThirtyFramesAndRestsOnFrameOne) {
  const double start = host().now = 3.0;
  GameStartFlourish(p());
  ASSERT_EQ(host().clicks.size(), 30u);
  ASSERT_EQ(host().frames.size(), 30u);
  const int order[] = {2, 3, 4, 5, 1};
  for (int k = 0; k < 30; ++k) {
    EXPECT_DOUBLE_EQ(host().clicks[k], start + k * kWheelStepSeconds);
    EXPECT_EQ(host().frames[k].palette.colors, p().wheel.frames[order[k % 5] - 1]) << k;
  }
  EXPECT_EQ(FrameInForce(), 1);
  EXPECT_DOUBLE_EQ(host().now, start + 30 * kWheelStepSeconds);
  p().game.soundFlag = -1;
  host().clicks.clear();
  GameStartFlourish(p());
  EXPECT_TRUE(host().clicks.empty());
}

}  // namespace
}  // namespace spin
