// The window's icon: the game's wheel, as the installed icons show it, drawn
// at build time by tools/mkicon.cpp with the game's own code.
#pragma once

#include <cstdint>

namespace spin {

// kWindowIconSize x kWindowIconSize pixels, each red, green, blue and alpha
// (straight, not premultiplied), row by row from the top.
extern const int kWindowIconSize;
extern const uint8_t kWindowIconPixels[];

}  // namespace spin
