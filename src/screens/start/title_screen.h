#pragma once

namespace spin {
struct Program;
// The title screen shared by the three start-up questions.
void ShowTitleScreen(Program& program, const char* question);
}  // namespace spin
