// The five palette frames of the wheel: switching between them makes the
// wedge colours (attributes 3-7) look as though the wheel turns.
#pragma once

#include <array>

#include "machine/machine.h"
#include "program/wheel_state.h"

namespace spin {

// One triplet of 6-bit levels, in the order the frame data gives them.
struct BlueGreenRed {
  int blue, green, red;
};

// One row per attribute 0-15, one column per frame 1-5.
extern const std::array<std::array<BlueGreenRed, kPaletteFrames>, 16> kPaletteFrameData;

// Frame f (1-5) in packed form, as the palette service takes it.
std::array<PackedColor, 16> PackedPaletteFrame(int frame);

}  // namespace spin
