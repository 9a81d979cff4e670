// What the wheel keeps from spin to spin and game to game: where the next
// spin counts from, and the palette frames in memory.
#pragma once

#include <array>

#include "game/palette_frames.h"
#include "platform/machine.h"

namespace spin {

struct Wheel {
  int position = 0;  // where the next spin counts from; never reset
  std::array<std::array<PackedColor, 16>, kPaletteFrames> frames{};
};

}  // namespace spin
