/*
 * Runs the program by asking each phase's step function for the next phase until End. A RunEnded
 * thrown from any step ends the loop with its exit status. On these ways out the puzzles are
 * closed and the screen presented.
 */
#include "loop/main_loop.h"

#include "program/program.h"
#include "program/steps.h"

namespace spin {

Phase Step(Program& program, Phase phase) {
  switch (phase) {
#define SPINWORD_STEP_CASE(name) \
  case Phase::name: return Step##name(program);
    SPINWORD_PHASES(SPINWORD_STEP_CASE)
#undef SPINWORD_STEP_CASE
  }
  // Reached only for a value no phase case matches; End stops the loop.
  return Phase::End;
}

ExitStatus Run(Program& program, std::optional<Phase> until) {
  try {
    while (program.phase != Phase::End) {
      program.host.EnterPhase(PhaseName(program.phase));
      // The host has already been told of this phase; this return skips closing the puzzles and
      // presenting.
      if (until && program.phase == *until) return ExitStatus::Done;
      program.phase = Step(program, program.phase);
    }
  } catch (const RunEnded& ended) {
    program.exitStatus = ended.exitStatus;
  }
  program.puzzles.Close();
  program.con.Present();
  return program.exitStatus;
}

}  // namespace spin
