// The drawing-string interpreter: moves, prefixes, the turn angle carried
// from string to string, variable references, fills, and malformed strings.
#include <gtest/gtest.h>

#include "recording_host.h"

namespace spin {
namespace {

using testing::RecordedProgram;

class DrawingStringTest : public ::testing::Test {
 protected:
  Screen& screen() { return rp_.p.machine.screen; }
  Graphics& gfx() { return rp_.p.gfx; }
  int At(int x, int y) { return screen().Pixel(x, y); }
  RecordedProgram rp_;
};

constexpr const char* kMessageBox = "A0C2U20R248D20L248BE7P2,2";

TEST_F(DrawingStringTest, MessageBoxAtTheLeftEdge) {
  // Text inside the box, black cells and white glyph pixels, is painted over.
  rp_.p.con.Color(14);
  rp_.p.con.PrintAt(23, 1, "What letter please ?");
  gfx().Pset(0, 366);
  ASSERT_TRUE(gfx().Draw(kMessageBox));
  for (int y = 346; y <= 366; ++y)
    for (int x = 0; x <= 248; ++x) ASSERT_EQ(At(x, y), 2) << x << "," << y;
  for (int x = 0; x <= 250; ++x) {
    EXPECT_EQ(At(x, 345), 0) << x;
    EXPECT_EQ(At(x, 367), 0) << x;
  }
  for (int y = 346; y <= 366; ++y) EXPECT_EQ(At(249, y), 0) << y;
  EXPECT_EQ(gfx().PenX(), 7);
  EXPECT_EQ(gfx().PenY(), 359);
}

TEST_F(DrawingStringTest, MessageBoxAtTheRightStopsAtTheScreenEdge) {
  gfx().Pset(400, 366);
  ASSERT_TRUE(gfx().Draw(kMessageBox));
  for (int y = 346; y <= 366; ++y)
    for (int x = 400; x < kPixelWidth; ++x) ASSERT_EQ(At(x, y), 2) << x << "," << y;
  for (int y = 340; y < kPixelHeight; ++y) {
    if (y >= 346 && y <= 366) continue;
    for (int x = 0; x < kPixelWidth; ++x) ASSERT_EQ(At(x, y), 0) << x << "," << y;
  }
  for (int y = 346; y <= 366; ++y) EXPECT_EQ(At(399, y), 0);
}

TEST_F(DrawingStringTest, MovesAndPrefixes) {
  struct Case {
    const char* commands;
    int penX, penY;      // from (100, 100), angle 0
    int lineX, lineY;    // a pixel the string draws, or -1
    int clearX, clearY;  // a pixel it leaves alone, or -1
  } cases[] = {
      {"U10", 100, 90, 100, 95, -1, -1},
      {"D10", 100, 110, 100, 105, -1, -1},
      {"L10", 90, 100, 95, 100, -1, -1},
      {"R10", 110, 100, 105, 100, -1, -1},
      {"E7", 107, 93, 104, 96, -1, -1},
      {"F3", 103, 103, 102, 102, -1, -1},
      {"U", 100, 99, 100, 99, -1, -1},       // no number: one pixel
      {"BR10", 110, 100, -1, -1, 105, 100},  // moves without drawing
      {"NR10", 100, 100, 110, 100, -1, -1},  // draws, then back
      {"BNR10", 100, 100, -1, -1, 105, 100},
      {"BC3R10", 110, 100, -1, -1, 105, 100},    // the prefix waits for the move
      {"r 1 0 u\t5", 110, 95, 110, 97, -1, -1},  // blanks, tabs, lower case
  };
  for (const Case& c : cases) {
    rp_.p.con.Cls();
    gfx().Draw("A0C4");
    gfx().Pset(100, 100, 0);
    ASSERT_TRUE(gfx().Draw(c.commands)) << c.commands;
    EXPECT_EQ(gfx().PenX(), c.penX) << c.commands;
    EXPECT_EQ(gfx().PenY(), c.penY) << c.commands;
    if (c.lineX >= 0) {
      EXPECT_EQ(At(c.lineX, c.lineY), 4) << c.commands;
    }
    if (c.clearX >= 0) {
      EXPECT_EQ(At(c.clearX, c.clearY), 0) << c.commands;
    }
  }
}

TEST_F(DrawingStringTest, TurnAngleRotatesLaterMovesAlsoInLaterStrings) {
  struct Case {
    const char* angle;
    const char* move;
    int penX, penY;  // from (200, 200)
  } cases[] = {
      {"TA90", "R10", 200, 190},   {"TA90", "U10", 190, 200},  {"A1", "R10", 200, 190},
      {"A2", "R10", 190, 200},     {"TA-90", "R10", 200, 210}, {"TA270", "R10", 200, 210},
      {"A3", "U10", 210, 200},     {"TA180", "D10", 200, 190}, {"TA360", "R10", 210, 200},
      {"TA-360", "U10", 200, 190}, {"TA45", "R100", 271, 129},
  };
  for (const Case& c : cases) {
    gfx().Pset(200, 200);
    ASSERT_TRUE(gfx().Draw(c.angle)) << c.angle;
    ASSERT_TRUE(gfx().Draw(c.move));  // a string of its own: the angle stays
    EXPECT_EQ(gfx().PenX(), c.penX) << c.angle << " " << c.move;
    EXPECT_EQ(gfx().PenY(), c.penY) << c.angle << " " << c.move;
  }
}

TEST_F(DrawingStringTest, AVariableReferenceActsLikeTheNumber) {
  gfx().SetDrawVariable("ANGLE", 90);
  gfx().SetDrawVariable("STEP", 12);
  gfx().Pset(300, 300);
  ASSERT_TRUE(gfx().Draw("TA =ANGLE;"));
  EXPECT_EQ(gfx().TurnAngle(), 90);
  ASSERT_TRUE(gfx().Draw("BR=STEP;"));
  EXPECT_EQ(gfx().PenX(), 300);
  EXPECT_EQ(gfx().PenY(), 288);
}

TEST_F(DrawingStringTest, RotatedChainsDoNotDrift) {
  // 36 sides of a regular polygon, 10 degrees apart, close on the start pixel
  // only if the pen keeps its fractions between moves and strings.
  gfx().Pset(320, 240);
  for (int k = 0; k < 36; ++k) ASSERT_TRUE(gfx().Draw("TA" + std::to_string(10 * k) + "BU17"));
  EXPECT_EQ(gfx().PenX(), 320);
  EXPECT_EQ(gfx().PenY(), 240);
  // The centre beam's triangle from the wheel's centre comes back to it.
  gfx().Pset(320, 216);
  for (const char* s : {"TA-30U244", "TA90U244", "TA210U244"}) ASSERT_TRUE(gfx().Draw(s));
  EXPECT_EQ(gfx().PenX(), 320);
  EXPECT_EQ(gfx().PenY(), 216);
}

TEST_F(DrawingStringTest, ColourFollowsTheForegroundUntilAStringSetsIt) {
  rp_.p.con.Color(8);
  gfx().Pset(10, 10);
  ASSERT_TRUE(gfx().Draw("A0R5"));
  EXPECT_EQ(At(15, 10), 8);
  ASSERT_TRUE(gfx().Draw("C3R5"));
  ASSERT_TRUE(gfx().Draw("R5"));  // C3 carries into the next string
  EXPECT_EQ(At(25, 10), 3);
  EXPECT_EQ(screen().fg, 8);  // but does not change the text colour
  rp_.p.con.Color(13);
  ASSERT_TRUE(gfx().Draw("R5"));
  EXPECT_EQ(At(30, 10), 13);
}

TEST_F(DrawingStringTest, MalformedStringsAreRefusedSafely) {
  const char* cases[] = {
      "Q",
      "C16",
      "C",
      "C-1",
      "A4",
      "TA361",
      "TA-361",
      "T90",
      "P2",
      "P2,",
      "P2,16",
      "TA=X;",
      "TA=",
      "U=STEP",
      "M10,10",
      "S4",
      "X",
      "U99999",
      "R32767R32767R32767",
      "U1234567890123",
      "=",
  };
  for (const char* c : cases) {
    gfx().Draw("A0C2");
    gfx().Pset(100, 100);
    EXPECT_FALSE(gfx().Draw(c)) << c;
  }
  // What came before the fault has been drawn; the rest is skipped.
  gfx().Pset(100, 100);
  EXPECT_FALSE(gfx().Draw("C5R10Q R10"));
  EXPECT_EQ(At(110, 100), 5);
  EXPECT_EQ(gfx().PenX(), 110);
}

}  // namespace
}  // namespace spin
