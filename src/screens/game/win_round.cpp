// The end of a round: the winner banks the round score, at least $200, and
// the next round begins, or after the fifth the game ends.
#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/rules.h"
#include "screens/game/tunes.h"

namespace spin {

namespace {

const std::string kBlankRow(79, ' ');

void BlankRowsBelowTheTable(Console& con) {
  for (int row = kGuessRow; row <= kCategoryRow; ++row) con.PrintAt(row, 1, kBlankRow);
}

}  // namespace

Phase StepWinRound(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  Player& winner = g.Current();
  if (winner.roundScore < kMinimumWin) winner.roundScore = kMinimumWin;
  winner.gameTotal += winner.roundScore;
  BlankRowsBelowTheTable(con);  // the guess, the board and the category go

  con.Locate(25, 1);
  con.Color(14);
  con.Print("Congratulations!! ");
  con.Print(winner.name);
  con.Print(" you have won ");
  con.Color(11);
  con.Print("$");
  con.PrintNumber(winner.roundScore);
  con.Print(std::string(30, ' '));
  con.Color(14);
  con.ShowCursor(false);
  ClearMessageBox(p, MessageBox::Left);
  ClearMessageBox(p, MessageBox::Right);
  // Each item that does not fit the rest of its row starts the next one, so
  // after a long name the 30 blanks and the prompt move down a row.
  con.Print("Strike any key to continue...");
  con.Print(std::string(50, ' '));
  con.NewLine();
  con.Print(kBlankRow);

  ++g.roundNumber;
  if (g.SoundOn()) p.sound.Play(kWinTune);
  con.WaitAnyKey();
  if (g.roundNumber > 5) return Phase::GameEnd;  // no ding after the fifth round
  if (g.SoundOn()) p.sound.Play(kDingTune);
  g.currentPlayer = static_cast<int16_t>(FirstPlayerOfRound(g.roundNumber, g.numberOfPlayers));
  BlankRowsBelowTheTable(con);
  return Phase::RoundSetup;
}

}  // namespace spin
