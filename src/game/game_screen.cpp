/*
 * Defines GameStartFlourish's neighbour PrepareGameScreen, which takes the Program by reference.
 */
#include "game/game_screen.h"

#include "shell/program.h"

namespace spin {
void PrepareGameScreen(Program& program) {}
}  // namespace spin
