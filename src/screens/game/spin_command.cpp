// F1, spin the wheel: what the landed wedge means for the turn. A dollar
// value lets the player call a consonant, BANKRUPT wipes the round score,
// LOSE TURN ends the turn, FREE SPIN saves a spin for later.
#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/command_keys.h"
#include "screens/game/tunes.h"
#include "screens/game/wheel.h"
#include "screens/game/wheel_table.h"

namespace spin {

Phase StepSpinCommand(Program& p) {
  GameState& g = p.game;
  SetCommandKeys(p, TrapState::Off);
  if (g.hiddenConsonants <= 0) return Phase::NoMoreConsonants;  // no spin
  const int16_t landed = SpinWheel(p);
  if (landed > kFreeSpin) return Phase::LetterPrompt;  // the call mode is 0: a consonant
  Player& player = g.Current();
  if (landed == kBankrupt) player.roundScore = 0;  // the game total and free spins stay
  if (landed == kLoseTurn && g.SoundOn()) p.sound.Play(kLowNoteTune);
  if (landed == kBankrupt && g.SoundOn()) {
    // The falling run: 64th notes from note 84 down to a rest.
    for (int h = 84; h >= 0; h -= 2) p.sound.Play("L64N" + DecimalText(long{h}));
  }
  if (landed == kFreeSpin) {
    ++player.freeSpinCount;
    ShowFreeSpins(p, g.currentPlayer);
    return Phase::TurnStart;  // the same player spins again or chooses anew
  }
  return player.freeSpinCount >= 1 ? Phase::FreeSpinOffer : Phase::LoseTurn;
}

// The notice stays until the right message box is next cleared, at the end
// of the round.
Phase StepNoMoreConsonants(Program& p) {
  p.con.PrintAt(kMessageRow, kRightMessageColumn, "There are NO MORE CONSONANTS!");
  p.con.Pause(kNoticeSeconds);
  return Phase::TurnContinue;
}

}  // namespace spin
