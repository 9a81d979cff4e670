#include "machine/machine.h"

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
