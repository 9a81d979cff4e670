// The players question, the names, and what a game needs before it starts.
#include "program/program.h"
#include "program/steps.h"
#include "screens/game/command_keys.h"
#include "screens/start/title_screen.h"

namespace spin {

namespace {
// A name is cut to what the champions list keeps, so that it stays inside the
// text grid and clear of the other players' boxes.
constexpr size_t kMaxNameLength = 20;
}  // namespace

Phase StepPlayersPrompt(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  ShowTitleScreen(p, "How many players are there (1-3) ?");
  const KeyOrPhase wait = p.AwaitKey();
  if (wait.next) return *wait.next;
  const std::string& k = wait.key;
  if (k.size() != 1 || k[0] < '1' || k[0] > '3') return Phase::PlayersPrompt;  // redraw, ask again
  g.numberOfPlayers = static_cast<int16_t>(k[0] - '0');
  con.PrintNumber(static_cast<long>(g.numberOfPlayers));
  con.NewLine();
  for (int i = 1; i <= 3; ++i) {
    g.players[i].name = std::string(10, ' ');
    g.players[i].gameTotal = 0;
  }
  con.Randomize(con.Timer());
  con.NewLine();
  for (int i = 1; i <= g.numberOfPlayers; ++i) {
    con.NewLine();
    con.Print("Player");
    con.PrintNumber(static_cast<long>(i));
    con.Print("what is your name ");
    g.namingPlayer = static_cast<int16_t>(i);
    std::string name = con.LineInputText("");
    g.namingPlayer = 0;
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    g.players[i].name = name;
  }
  g.currentPlayer = 1;
  g.roundNumber = 1;
  g.nextUsedSlot = 1;
  // Their events stay off until a command is awaited.
  AttachCommandKeys(p);
  return Phase::GameStart;
}

}  // namespace spin
