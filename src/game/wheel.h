// The wheel: its table of wedge values, the palette frames, drawing, the
// game-start flourish and the spin. (First cut: declarations to be filled in.)
#pragma once

#include <array>

#include "platform/machine.h"

namespace spin {

struct Wheel {
  int position = 0;  // where the next spin counts from; never reset
  std::array<std::array<PackedColor, 16>, 5> frames{};
};

}  // namespace spin

namespace spin {
struct Program;
// The palette flourish that opens every game.
void GameStartFlourish(Program& program);
}  // namespace spin
