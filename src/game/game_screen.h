// The fixed game screen drawn before every game.
#pragma once

namespace spin {
struct Program;
// Loads the palette frames and draws the table, beams, wheel, player boxes,
// hub title, legend and version mark; leaves palette frame 1 and colour 14.
void PrepareGameScreen(Program& program);
}  // namespace spin
