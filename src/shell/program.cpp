/*
 * Drives the program as a flat state machine. Run repeatedly passes the current phase to Step,
 * which calls that phase's step function, until the phase is End or a RunEnded exception carries
 * out an exit status. Key handlers attached by event number are served while AwaitKey waits, and a
 * phase returned by a handler replaces the waiting step's own result.
 */
#include "shell/program.h"

#include "shell/steps.h"

namespace spin {

Program::Program(Host& h, std::filesystem::path dataDir)
    : host(h), con(machine, h), gfx(machine.screen), sound(con), dir(std::move(dataDir)) {}

void Program::AttachHandler(int event, KeyHandler handler) {
  handlers_[event] = std::move(handler);
  // An empty handler clears the trap's attached flag, so attaching one detaches the event.
  machine.keyboard.traps[event].attached = static_cast<bool>(handlers_[event]);
}

std::optional<Phase> Program::ServeEvents() {
  while (int ev = machine.keyboard.TakePendingEvent()) {
    std::optional<Phase> next = handlers_[ev](*this);
    // Runs even when the handler returned a phase; pending events after it stay pending.
    machine.keyboard.FinishHandler(ev);
    if (next) return next;
  }
  return std::nullopt;
}

KeyOrPhase Program::AwaitKey(double until) {
  for (;;) {
    std::string k = con.Inkey();
    if (!k.empty()) return {std::move(k), std::nullopt};
    if (machine.keyboard.AnyPending()) {
      if (std::optional<Phase> next = ServeEvents()) return {{}, next};
      continue;  // a key may have come while the handler ran
    }
    // An empty key with no phase tells the caller the deadline passed.
    if (con.Now() >= until) return {};
    con.WaitForKey(until);
  }
}

Phase Program::EndWithMessage(std::string message, int status) {
  con.SetScreenMode(ScreenMode::Text);
  con.PrintLine();
  con.PrintLine(message);
  endMessage = std::move(message);
  exitStatus = status;
  return Phase::End;  // nothing else is restored
}

Phase Step(Program& program, Phase phase) {
  switch (phase) {
#define SPINWORD_STEP_CASE(name) \
  case Phase::name: return Step##name(program);
    SPINWORD_PHASES(SPINWORD_STEP_CASE)
#undef SPINWORD_STEP_CASE
  }
  return Phase::End;
}

int Run(Program& program, std::optional<Phase> until) {
  try {
    while (program.phase != Phase::End) {
      program.host.EnterPhase(PhaseName(program.phase));
      // Checked after EnterPhase, so the host still sees the phase the run stops at.
      if (until && program.phase == *until) return 0;
      program.phase = Step(program, program.phase);
    }
  } catch (const RunEnded& ended) {
    program.exitStatus = ended.exitStatus;
  }
  // Reached both on a normal end and after RunEnded.
  program.puzzles.Close();
  program.con.Present();
  return program.exitStatus;
}

}  // namespace spin
