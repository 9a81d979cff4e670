// What a person sees: the screen as 8-bit RGB pixels, in the palette in force.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace spin {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// The text mode is 640 x 400 (8 x 16 cells), the graphics mode 640 x 480.
// `cursorOn`: the blink phase in which the text cursor's underline shows.
RgbImage RenderScreen(const Screen& screen, bool cursorOn);

// Whether two screens show the same picture (the cursor's blink aside):
// the mode, the palette, the cells or pixels, and in the text mode the
// cursor's place and whether it is shown.
bool LooksTheSame(const Screen& a, const Screen& b);

// Draws the text cursor's underline into (on) or out of (off) an image that
// RenderScreen made of `screen`: the blink changes nothing else.
void PaintCursor(RgbImage& image, const Screen& screen, bool on);

}  // namespace spin
