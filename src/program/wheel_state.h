// What the wheel keeps from spin to spin and game to game: where the next
// spin counts from, and the palette frames in memory.
#pragma once

#include <array>

#include "machine/machine.h"

namespace spin {

// The wheel turns through five palette frames.
inline constexpr int kPaletteFrames = 5;

struct Wheel {
  int position = 0;  // where the next spin counts from; never reset
  std::array<std::array<PackedColor, 16>, kPaletteFrames> frames{};
};

}  // namespace spin
