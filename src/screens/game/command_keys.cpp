// The command keys' handlers. F1, F2, F3 and F6 leave the wait for a command
// for good: their handlers name the phase that carries the command out. F4
// and F5 do their work at once and return into the wait they interrupted.
#include "screens/game/command_keys.h"

#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/tunes.h"

namespace spin {

namespace {

inline constexpr int kSpinKey = 1, kBuyVowelKey = 2, kGuessKey = 3, kSoundKey = 4,
                     kSubtotalsKey = 5, kQuitKey = 6;
inline constexpr double kSubtotalsSeconds = 3;

// F4: the legend line names what the next press will do.
std::optional<Phase> ToggleSound(Program& p) {
  GameState& g = p.game;
  g.soundFlag = static_cast<int16_t>(-g.soundFlag);
  p.con.Locate(15, 2);
  if (g.soundFlag == -1) {
    p.sound.Play(kDingTune);  // heard although the sound has just gone off
    p.con.PrintLine(" [F4]: Sound On    ");
  } else {
    p.con.PrintLine(" [F4]: Sound Off   ");
  }
  return std::nullopt;
}

// F5: the game totals in the players' boxes for 3 seconds. The other command
// keys stay live: a key ends the wait early, and a command key pressed
// meanwhile starts its command at once.
std::optional<Phase> ShowSubtotals(Program& p) {
  GameState& g = p.game;
  for (int i = 1; i <= g.numberOfPlayers; ++i)
    p.con.PrintAt(kAmountRow, AmountColumn(i), MoneyDollar8(g.players[i].gameTotal));
  p.con.Pause(kSubtotalsSeconds);
  if (std::optional<Phase> next = p.ServeEvents()) return next;
  for (int i = 1; i <= g.numberOfPlayers; ++i)
    p.con.PrintAt(kAmountRow, AmountColumn(i), MoneyDollar8(g.players[i].roundScore));
  return std::nullopt;
}

}  // namespace

void AttachCommandKeys(Program& p) {
  p.AttachHandler(kSpinKey, [](Program&) -> std::optional<Phase> { return Phase::SpinCommand; });
  p.AttachHandler(kBuyVowelKey,
                  [](Program&) -> std::optional<Phase> { return Phase::BuyVowelCommand; });
  p.AttachHandler(kGuessKey, [](Program&) -> std::optional<Phase> { return Phase::GuessCommand; });
  p.AttachHandler(kQuitKey, [](Program&) -> std::optional<Phase> { return Phase::QuitCommand; });
  p.AttachHandler(kSoundKey, ToggleSound);
  p.AttachHandler(kSubtotalsKey, ShowSubtotals);
}

void SetCommandKeys(Program& p, TrapState state) {
  for (int key = kSpinKey; key <= kQuitKey; ++key) p.con.SetTrap(key, state);
}

}  // namespace spin
