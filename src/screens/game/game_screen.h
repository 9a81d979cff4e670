// The fixed game screen drawn before every game.
#pragma once

namespace spin {
struct Program;

// The idle pause before the screen is drawn, while the splash stays up.
inline constexpr double kSettingUpPauseSeconds = 0.2;

// Loads the palette frames and draws the table, beams, wheel, player boxes,
// hub title, legend and version mark; leaves palette frame 1 and colour 14.
void PrepareGameScreen(Program& program);
}  // namespace spin
