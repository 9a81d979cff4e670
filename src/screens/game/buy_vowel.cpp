// F2, buy a vowel: $250 out of the round score, paid before the vowel is
// named at the letter prompt.
#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/command_keys.h"
#include "screens/game/rules.h"
#include "screens/game/tunes.h"

namespace spin {

Phase StepBuyVowelCommand(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  SetCommandKeys(p, TrapState::Off);
  g.landedValue = 0;  // no "You must BUY vowels!!!" while the bought vowel is named
  if (g.hiddenVowels <= 0) {
    p.sound.Play(kBuzzTune);  // also with the sound off
    con.PrintAt(kMessageRow, 1, "All the vowels have been bought");
    con.Pause(2);
    return Phase::TurnContinue;
  }
  Player& player = g.Current();
  if (player.roundScore >= kVowelPrice) {
    player.roundScore -= kVowelPrice;
    g.callMode = -1;
    return Phase::LetterPrompt;
  }
  p.sound.Play(kLowNoteTune);  // also with the sound off
  con.PrintAt(kMessageRow, 1, "  You need at least $250");
  con.Pause(kNoticeSeconds);
  return Phase::TurnContinue;
}

}  // namespace spin
