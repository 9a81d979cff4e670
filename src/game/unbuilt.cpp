// Game phases still to come. Until the rounds are played, a game shows its
// screen and ends at the next key.
#include "shell/program.h"
#include "shell/steps.h"

namespace spin {
Phase StepRoundSetup(Program& p) {
  p.con.WaitKey();
  return Phase::ProgramExit;
}
Phase StepTurnStart(Program&) { return Phase::ProgramExit; }
Phase StepTurnContinue(Program&) { return Phase::ProgramExit; }
Phase StepAwaitCommand(Program&) { return Phase::ProgramExit; }
Phase StepLetterPrompt(Program&) { return Phase::ProgramExit; }
Phase StepTimeUp(Program&) { return Phase::ProgramExit; }
Phase StepLoseTurn(Program&) { return Phase::ProgramExit; }
Phase StepFreeSpinOffer(Program&) { return Phase::ProgramExit; }
Phase StepNextPlayer(Program&) { return Phase::ProgramExit; }
Phase StepWinRound(Program&) { return Phase::ProgramExit; }
Phase StepGameEnd(Program&) { return Phase::ProgramExit; }
Phase StepNewGame(Program&) { return Phase::ProgramExit; }
}  // namespace spin
