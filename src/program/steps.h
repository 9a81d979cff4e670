// The step function of every phase, one per entry point or state.
#pragma once

#include "program/phase.h"

namespace spin {

struct Program;

#define SPINWORD_STEP_DECL(name) Phase Step##name(Program& program);
SPINWORD_PHASES(SPINWORD_STEP_DECL)
#undef SPINWORD_STEP_DECL

}  // namespace spin
