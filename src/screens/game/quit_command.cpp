// F6 at the wait for a command: the game ends.
#include "program/program.h"
#include "program/steps.h"
#include "screens/game/command_keys.h"

namespace spin {

// F6: the round in play is abandoned; its round scores are not banked.
Phase StepQuitCommand(Program& p) {
  SetCommandKeys(p, TrapState::Off);
  return Phase::GameEnd;
}

}  // namespace spin
