// The six command keys of a turn: F1 spin, F2 buy a vowel, F3 guess, F4
// sound on or off, F5 subtotals, F6 quit. They are key events, live only
// while a command is awaited.
#pragma once

#include "machine/machine.h"

namespace spin {

struct Program;

// Attaches the six handlers; their events stay off.
void AttachCommandKeys(Program& program);
// Switches the events of F1 to F6 on or off, in that order.
void SetCommandKeys(Program& program, TrapState state);

}  // namespace spin
