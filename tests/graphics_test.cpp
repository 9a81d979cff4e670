// The graphics primitives: circles that fills cannot cross, the flood fill's
// paint and border rule, clipping at the screen edges, the palette.
#include <gtest/gtest.h>

#include <cmath>

#include "recording_host.h"

namespace spin {
namespace {

using testing::RecordedProgram;

class GraphicsTest : public ::testing::Test {
 protected:
  Screen& screen() { return rp_.p.machine.screen; }
  Graphics& gfx() { return rp_.p.gfx; }
  int At(int x, int y) { return screen().Pixel(x, y); }
  int Count(int color) {
    int n = 0;
    for (uint8_t px : screen().pixels) n += px == color;
    return n;
  }
  RecordedProgram rp_;
};

TEST_F(GraphicsTest, CirclesAreRoundAndNoFillCrossesThem) {
  for (int r : {1, 2, 7, 53, 55, 140, 144}) {
    rp_.p.con.Cls();
    gfx().Circle(320, 216, r, 3);
    // The outline is the pixels whose distance from the centre rounds to r.
    for (int y = 216 - r - 2; y <= 216 + r + 2; ++y)
      for (int x = 320 - r - 2; x <= 320 + r + 2; ++x) {
        const double d = std::hypot(x - 320, y - 216);
        if (std::abs(d - r) < 0.49) {
          EXPECT_EQ(At(x, y), 3) << "r " << r << " at " << x << "," << y;
        } else if (std::abs(d - r) > 0.51) {
          EXPECT_EQ(At(x, y), 0) << "r " << r << " at " << x << "," << y;
        }
      }
    gfx().Paint(320, 216, 5, 3);
    gfx().Paint(0, 0, 6, 3);
    // Inside and outside are painted each in one piece: nothing leaked.
    EXPECT_EQ(Count(0), 0) << "r " << r;
    EXPECT_EQ(At(320 + r + 1, 216), 6);
    EXPECT_EQ(At(320, 216 - r - 1), 6);
    if (r > 1) {
      EXPECT_EQ(At(320 + r - 1, 216), 5);
    }
  }
}

TEST_F(GraphicsTest, ConcentricCirclesOfNextRadiiLeaveNoGap) {
  for (int r = 140; r <= 144; ++r) gfx().Circle(320, 216, r, 1 + r % 2);
  for (int y = 60; y < 380; ++y)
    for (int x = 160; x < 480; ++x) {
      const double d = std::hypot(x - 320, y - 216);
      if (d >= 139.5 && d < 144.5) {
        EXPECT_NE(At(x, y), 0) << x << "," << y;
      }
    }
}

TEST_F(GraphicsTest, TheCircleCentreBecomesThePen) {
  gfx().Circle(100, 120, 30, 9);
  EXPECT_EQ(gfx().PenX(), 100);
  EXPECT_EQ(gfx().PenY(), 120);
  gfx().Draw("P9,9");  // how a disc is filled after its circle
  EXPECT_EQ(At(100, 120), 9);
  EXPECT_EQ(At(125, 120), 9);
  EXPECT_EQ(At(135, 120), 0);
}

TEST_F(GraphicsTest, FillPaintsOverEverythingButTheBorder) {
  gfx().Box(10, 10, 50, 50, 2);
  gfx().FilledBox(20, 20, 30, 30, 7);  // the paint colour itself does not stop the fill
  gfx().Line(12, 40, 48, 40, 14);      // nor does text or any other colour
  gfx().FilledBox(35, 12, 45, 22, 9);
  gfx().Line(40, 11, 40, 49, 9);
  gfx().Paint(15, 15, 7, 2);
  for (int y = 11; y < 50; ++y)
    for (int x = 11; x < 50; ++x) ASSERT_EQ(At(x, y), 7) << x << "," << y;
  EXPECT_EQ(At(10, 10), 2);
  EXPECT_EQ(At(9, 30), 0);
  EXPECT_EQ(At(51, 30), 0);
}

TEST_F(GraphicsTest, FillOnTheBorderColourDoesNothing) {
  gfx().Box(10, 10, 50, 50, 2);
  const uint64_t version = screen().version;
  gfx().Paint(10, 30, 5, 2);
  EXPECT_EQ(Count(5), 0);
  gfx().Paint(700, 30, 5, 2);  // off the screen
  EXPECT_EQ(Count(5), 0);
  EXPECT_GE(screen().version, version);
}

TEST_F(GraphicsTest, FillStopsAtTheScreenEdges) {
  gfx().Paint(639, 479, 4, 4);
  EXPECT_EQ(Count(4), kPixelWidth * kPixelHeight);
}

TEST_F(GraphicsTest, RectanglesPastTheScreenAreClipped) {
  gfx().FilledBox(0, 0, 640, 366, 2);  // the table
  EXPECT_EQ(At(639, 0), 2);
  EXPECT_EQ(At(639, 366), 2);
  EXPECT_EQ(At(0, 367), 0);
  EXPECT_EQ(Count(2), 640 * 367);
  gfx().Box(400, 346, 648, 366, 5);  // the right message box
  EXPECT_EQ(At(639, 346), 5);
  EXPECT_EQ(At(639, 356), 2);  // its right side lies off the screen
  gfx().Line(-100, -100, 700, 700, 6);
  EXPECT_EQ(At(0, 0), 6);
  EXPECT_EQ(At(479, 479), 6);
  gfx().Pset(-1, 5, 6);
  gfx().Pset(5, 480, 6);
  gfx().FilledBox(-50, 470, -10, 500, 6);
}

TEST_F(GraphicsTest, AColourOutOfRangeDrawsNothing) {
  gfx().Pset(10, 10, 16);
  gfx().Line(0, 0, 10, 0, -1);
  gfx().FilledBox(0, 0, 10, 10, 99);
  gfx().Circle(50, 50, 10, 16);
  gfx().Paint(50, 50, 16, 0);
  EXPECT_EQ(Count(0), kPixelWidth * kPixelHeight);
}

TEST_F(GraphicsTest, PointUsesTheForegroundColourAndDrawingRaisesTheVersion) {
  rp_.p.con.Color(12);
  const uint64_t before = screen().version;
  gfx().Pset(3, 4);
  EXPECT_EQ(At(3, 4), 12);
  EXPECT_GT(screen().version, before);
  std::array<PackedColor, 16> colors{};
  colors[2] = PackColor(0, 40, 0);
  const uint64_t mid = screen().version;
  gfx().ApplyPalette(colors);
  EXPECT_EQ(screen().palette.colors, colors);
  EXPECT_GT(screen().version, mid);
  gfx().ResetPalette();
  EXPECT_EQ(screen().palette, Palette::Standard());
}

}  // namespace
}  // namespace spin
