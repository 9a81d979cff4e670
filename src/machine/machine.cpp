/*
 * Builds the standard palette from a table of 6-bit levels and keeps the screen's write marks.
 * Mark clips a rectangle to the picture, then widens each touched row's span and the band of
 * marked rows. Take clears only that band and records the version the reader drew.
 */
#include "machine/machine.h"

#include <algorithm>

namespace spin {

Palette Palette::Standard() {
  // The VGA's sixteen colours, as blue, green, red levels.
  static constexpr int kLevels[16][3] = {{0, 0, 0},    {42, 0, 0},   {0, 42, 0},   {42, 42, 0},
                                         {0, 0, 42},   {42, 0, 42},  {0, 21, 42},  {42, 42, 42},
                                         {21, 21, 21}, {63, 21, 21}, {21, 63, 21}, {63, 63, 21},
                                         {21, 21, 63}, {63, 21, 63}, {21, 63, 63}, {63, 63, 63}};
  Palette p;
  for (int i = 0; i < 16; ++i) p.colors[i] = PackColor(kLevels[i][0], kLevels[i][1], kLevels[i][2]);
  return p;
}

}  // namespace spin

namespace spin {

void ScreenMarks::Mark(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  right = std::min(right, kPixelWidth);
  top = std::max(top, 0);
  bottom = std::min(bottom, kPixelHeight);
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    // A marked row keeps one span covering old and new, so [10,20) then [30,40) becomes [10,40).
    if (x0[y] < x1[y]) {
      x0[y] = static_cast<int16_t>(std::min<int>(x0[y], left));
      x1[y] = static_cast<int16_t>(std::max<int>(x1[y], right));
    } else {
      x0[y] = static_cast<int16_t>(left);
      x1[y] = static_cast<int16_t>(right);
    }
  }
  y0 = std::min(y0, top);
  y1 = std::max(y1, bottom);
}

void ScreenMarks::Take(uint64_t version) {
  for (int y = y0; y < y1; ++y) x0[y] = x1[y] = 0;
  // A band with y0 past y1 means no row is marked.
  y0 = kPixelHeight;
  y1 = 0;
  since = version;
}

}  // namespace spin
