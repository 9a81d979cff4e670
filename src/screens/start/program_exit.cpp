// The program's exit: the text screen and the keyboard as they were found.
#include "program/program.h"
#include "program/steps.h"

namespace spin {

Phase StepProgramExit(Program& p) {
  Console& con = p.con;
  con.SetScreenMode(ScreenMode::Text);
  p.gfx.ResetPalette();
  con.Color(7, 0);
  con.Cls();
  con.SetShiftState(static_cast<uint8_t>(p.game.savedShiftFlags));
  return Phase::End;
}

// The program has ended; the loop stops before stepping here.
Phase StepEnd(Program&) { return Phase::End; }

}  // namespace spin
