// The wheel: the palette frames in memory, drawing, the game-start flourish
// and the spin. The wheel never moves on the screen; switching palette frames
// rotates the colours of its wedges.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "program/wheel_state.h"
#include "screens/game/palette_frames.h"

namespace spin {

struct Program;

// The centre of the wheel, in the middle of the hub text.
inline constexpr int kWheelCentreX = 320, kWheelCentreY = 216;
// Every step of a spin and every frame of the flourish lasts this long: the
// machine's own speed would make them too quick to see.
inline constexpr double kWheelStepSeconds = 0.04;

// Loads the five palette frames into memory from the frame data.
void LoadPaletteFrames(Program& program);
// Makes frame f (1-5) the palette.
void ApplyPaletteFrame(Program& program, int frame);
// Draws the wheel around the centre, over the table and the beams.
void DrawWheel(Program& program);
// The click of a spin step or a flourish frame, when the sound is on.
void Click(Program& program);
// The palette flourish that opens every game: 30 frames, 30 clicks, ending on
// frame 1.
void GameStartFlourish(Program& program);
// Spins the wheel: seeds the random generator from the clock, draws the step
// count and runs the steps. Returns the value landed on, also left in the
// landed value and shown in the hub.
int16_t SpinWheel(Program& program);
// The spin with its step count N (18 to 30) given: N + 1 steps.
int16_t SpinWheel(Program& program, int steps);
// N = round-half-to-even(12 r) + 18 for r uniform in [0, 1).
int SpinStepCount(float r);
// The hub text for a wedge value: 10 characters.
std::string HubText(int32_t value);

}  // namespace spin
