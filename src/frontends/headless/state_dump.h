#pragma once

#include <string>

namespace spin {
struct Program;
// The program's state as JSON: the screen mode, cursor, phase and the game.
std::string StateJson(const Program& program, const std::string& phase);
}  // namespace spin
