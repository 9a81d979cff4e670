// The loop that runs the program's phases, one step after another, from
// program start until the end; each step returns the phase to go on with.
#pragma once

#include <optional>

#include "machine/exit_status.h"
#include "program/phase.h"

namespace spin {

struct Program;

// One step of a phase: its step function (StepX for phase X, defined in the
// file named for its screen).
Phase Step(Program& program, Phase phase);

// Runs the phases from the program's phase until the program ends (or
// `until` is entered). Returns the exit status.
ExitStatus Run(Program& program, std::optional<Phase> until = std::nullopt);

}  // namespace spin
