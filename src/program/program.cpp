/*
 * Program's constructor wires the console, graphics and sound to its machine. AttachHandler stores
 * one handler per key event and marks that trap attached; ServeEvents runs the handlers of pending
 * events until one names a phase; AwaitKey loops over reading a key, serving events and sleeping
 * until a key or the deadline.
 */
#include "program/program.h"

namespace spin {

// Members are built in declaration order: machine comes before con and gfx, and con before sound,
// so each reference points to an object already built.
Program::Program(Host& h, std::filesystem::path dataDir)
    : host(h), con(machine, h), gfx(machine.screen), sound(con), dir(std::move(dataDir)) {}

void Program::AttachHandler(int event, KeyHandler handler) {
  handlers_[event] = std::move(handler);
  // An empty handler clears the trap's attached flag.
  machine.keyboard.traps[event].attached = static_cast<bool>(handlers_[event]);
}

std::optional<Phase> Program::ServeEvents() {
  // A pending event of 0 ends the loop; FinishHandler runs even when the handler returns a phase.
  while (int ev = machine.keyboard.TakePendingEvent()) {
    std::optional<Phase> next = handlers_[ev](*this);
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
    // The deadline is checked only after keys and events, so a key already waiting is returned
    // even when the time is up.
    if (con.Now() >= until) return {};
    con.WaitForKey(until);
  }
}

Phase Program::EndWithMessage(std::string message, ExitStatus status, std::string help) {
  con.SetScreenMode(ScreenMode::Text);
  con.PrintLine();
  con.PrintWords(message);
  con.NewLine();
  endMessage = std::move(message);
  endHelp = std::move(help);
  exitStatus = status;
  return Phase::End;  // nothing else is restored
}

}  // namespace spin
