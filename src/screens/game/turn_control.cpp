// Turn control: whose turn it is, the wait for a command, the end of the
// time for a letter, a lost turn, the saved free spin and the next player.
#include "program/program.h"
#include "program/steps.h"
#include "program/yes_no.h"
#include "screens/game/board.h"
#include "screens/game/command_keys.h"
#include "screens/game/tunes.h"

namespace spin {

namespace {
constexpr double kLostTurnPauseSeconds = 1;
}  // namespace

// The current player takes the wheel: the names, the current one in white
// (14), the others in dark yellow (15).
Phase StepTurnStart(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  for (int n = 1; n <= 3; ++n) {
    con.Color(n == g.currentPlayer ? 14 : 15);
    con.PrintAt(kNameRow, BoxColumn(n), std::string(10, ' '));
    const std::string& name = g.players[n].name;
    con.PrintAt(kNameRow, BoxColumn(n) + 5 - static_cast<int>(name.size()) / 2, name);
  }
  con.Color(14);
  return Phase::TurnContinue;
}

// The same player keeps the wheel.
Phase StepTurnContinue(Program& p) {
  GameState& g = p.game;
  for (int n = 1; n <= g.numberOfPlayers; ++n)
    p.con.PrintAt(kAmountRow, AmountColumn(n), MoneyDollar8(g.players[n].roundScore));
  g.callMode = 0;
  ClearMessageBox(p, MessageBox::Left);
  // The whole puzzle shows: the player wins the round without a guess.
  if (g.hiddenConsonants <= 0 && g.hiddenVowels <= 0) return Phase::WinRound;
  return Phase::AwaitCommand;
}

// The only place where the command keys are live. Any other key sounds a
// short beep (sound on) and does nothing else.
Phase StepAwaitCommand(Program& p) {
  SetCommandKeys(p, TrapState::On);
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    if (p.game.SoundOn()) {
      p.sound.Tone(523, 6);
      p.sound.Tone(kSilentFrequency, 1);
    }
  }
}

Phase StepTimeUp(Program& p) {
  Console& con = p.con;
  con.PrintAt(kCountdownRow, kCountdownColumn, " 0 ");
  con.NewLine();
  con.PrintAt(kMessageRow, 1, "Time's up!  Next Player");
  con.NewLine();
  p.sound.Play(kLowNoteTune);  // also with the sound off
  con.Pause(kLostTurnPauseSeconds);
  ClearMessageBox(p, MessageBox::Left);
  con.PrintAt(kCountdownRow, kCountdownColumn, "   ");
  con.NewLine();
  return Phase::LoseTurn;
}

Phase StepLoseTurn(Program& p) {
  GameState& g = p.game;
  if (g.SoundOn()) {
    p.sound.Play(kLowNoteTune);
    p.con.Pause(kLostTurnPauseSeconds);
  }
  return g.Current().freeSpinCount != 0 ? Phase::FreeSpinOffer : Phase::NextPlayer;
}

Phase StepFreeSpinOffer(Program& p) {
  GameState& g = p.game;
  p.con.PrintAt(kMessageRow, 1, "Use FREE SPIN ?(Y/N)");
  const YesNoAnswer answer = AwaitYesNo(p, YesNoLetters::EitherCase);
  if (answer.next) return *answer.next;
  if (!answer.yes) return Phase::NextPlayer;
  --g.Current().freeSpinCount;
  ShowFreeSpins(p, g.currentPlayer);
  return Phase::TurnStart;  // the same player keeps the wheel
}

Phase StepNextPlayer(Program& p) {
  GameState& g = p.game;
  if (++g.currentPlayer > g.numberOfPlayers) g.currentPlayer = 1;
  return Phase::TurnStart;
}

}  // namespace spin
