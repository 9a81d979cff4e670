// The end of a game: the standings, the winner into the top ten, and the
// question whether the same players play again.
#include <array>

#include "program/program.h"
#include "program/steps.h"
#include "program/yes_no.h"
#include "screens/game/board.h"
#include "screens/game/rules.h"
#include "screens/game/top_ten.h"
#include "screens/game/tunes.h"
#include "screens/game/wheel.h"

namespace spin {

namespace {
// The standings give each player 15 columns; a longer name is cut so that it
// does not run into the next player's.
constexpr int kStandingsWidth = 15;
}  // namespace

Phase StepGameEnd(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  --g.roundNumber;  // now the number of rounds won: 5, or fewer after a quit
  con.Cls();
  con.Color(14);
  con.Locate(9, 1);
  con.Print("After ");
  con.PrintNumber(long{g.roundNumber});
  con.PrintLine(" rounds the standings are:");

  std::array<float, 3> totals{};
  for (int i = 1; i <= g.numberOfPlayers; ++i) totals[i - 1] = g.players[i].gameTotal;
  g.winner =
      static_cast<int16_t>(ChooseWinner(std::span<const float>(totals.data(), g.numberOfPlayers)));
  for (int i = 1; i <= g.numberOfPlayers; ++i) {
    const int column = kStandingsWidth * i - 14;
    con.Color(14);
    con.Locate(12, column);
    con.PrintLine(g.players[i].name.substr(0, kStandingsWidth - 1));
    if (i == g.winner) con.Color(11);
    con.Locate(13, column);
    con.PrintLine(MoneyDollar8(g.players[i].gameTotal));
  }
  con.Color(12);
  con.Locate(16, 1);
  con.Print(g.players[g.winner].name);
  con.PrintLine(" Wins!!!");
  // Colour 7 is a wedge colour: it shows as the last spin's frame has it.
  con.Color(7);
  con.PrintAt(23, 30, "PRESS ANY KEY TO CONTINUE");
  con.WaitAnyKey();

  RecordChampion(p);
  con.Locate(25, 26, true);
  con.Print("     Play again (y/n) ?     ");
  const YesNoAnswer answer = AskYesNo(YesNoLetters::EitherCase, [&p] {
    KeyOrPhase wait = p.AwaitKey();
    if (!wait.next) p.sound.Play(kDingTune);  // every key, also with the sound off
    return wait;
  });
  if (answer.next) return *answer.next;
  return answer.yes ? Phase::NewGame : Phase::ProgramExit;
}

// The same players, names and sound setting; totals and free spins start
// again from nothing. The puzzles played so far stay played.
Phase StepNewGame(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  con.SetScreenMode(ScreenMode::Graphics);
  for (int i = 1; i <= g.numberOfPlayers; ++i) {
    g.players[i].gameTotal = 0;
    g.players[i].freeSpinCount = 0;
    con.PrintAt(kFreeSpinRow, BoxColumn(i), std::string(10, ' '));
  }
  g.roundNumber = 1;
  g.currentPlayer = 1;
  p.puzzles.Close();
  ApplyPaletteFrame(p, 1);
  for (int row = 22; row <= 24; ++row) con.PrintAt(row, 1, std::string(79, ' '));
  return Phase::GameStart;
}

}  // namespace spin
