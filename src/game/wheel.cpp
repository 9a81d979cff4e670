/*
 * Defines GameStartFlourish, which takes the Program by reference.
 */
#include "game/wheel.h"

#include "shell/program.h"

namespace spin {
void GameStartFlourish(Program& program) {}
}  // namespace spin
