#pragma once

namespace spin {
struct Program;
// The three pages of rules; returns with the screen cleared.
void ShowInstructions(Program& program);
}  // namespace spin
