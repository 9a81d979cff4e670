/*
 * Decides which seat's keys count in a room and what a refused device is told. ActorOf maps a
 * phase to who acts, OwnSeat turns that into a seat number, and ActingSeat falls back to seat 1
 * when that seat is empty; JudgeKey and RefusalText build on them.
 */
#include "remote/seat_rule.h"

namespace spin {

namespace {

// Who acts in a phase.
enum class Actor {
  FirstPlayer,    // the title's questions, the rules, the end of a game
  NamingPlayer,   // the number of players, then each name from its own seat
  CurrentPlayer,  // a game's rounds and turns
};

Actor ActorOf(Phase phase) {
  switch (phase) {
    case Phase::PlayersPrompt: return Actor::NamingPlayer;
    case Phase::RoundSetup:
    case Phase::TurnStart:
    case Phase::TurnContinue:
    case Phase::AwaitCommand:
    case Phase::SpinCommand:
    case Phase::NoMoreConsonants:
    case Phase::BuyVowelCommand:
    case Phase::LetterPrompt:
    case Phase::TimeUp:
    case Phase::LoseTurn:
    case Phase::FreeSpinOffer:
    case Phase::NextPlayer:
    case Phase::GuessCommand:
    case Phase::WrongGuess:
    case Phase::WinRound:
    case Phase::QuitCommand: return Actor::CurrentPlayer;
    // Every phase not listed, the editor's question included, is answered from seat 1.
    default: return Actor::FirstPlayer;
  }
}

// The player's seat by the phase alone.
int OwnSeat(Phase phase, const GameState& game) {
  int seat = 1;
  switch (ActorOf(phase)) {
    case Actor::FirstPlayer: break;
    // Before a naming player is set (0), seat 1 acts.
    case Actor::NamingPlayer: seat = game.namingPlayer > 0 ? game.namingPlayer : 1; break;
    case Actor::CurrentPlayer: seat = game.currentPlayer; break;
  }
  // An out-of-range seat, e.g. currentPlayer 0 or 4, becomes seat 1, so present[seat] is never
  // read out of range.
  return seat >= 1 && seat <= kSeats ? seat : 1;
}

// A player's name as the standings show it, or "player N" for a blank one.
std::string NameOf(const GameState& game, int player) {
  std::string name = game.players[player].name;
  // For an all-blank name, find_last_not_of gives npos, and npos + 1 wraps to 0, so this first
  // erase clears it all.
  name.erase(name.find_last_not_of(' ') + 1);
  name.erase(0, name.find_first_not_of(' '));
  return name.empty() ? "player " + std::to_string(player) : name;
}

}  // namespace

int ActingSeat(Phase phase, const GameState& game, const SeatsPresent& present) {
  const int seat = OwnSeat(phase, game);
  return present[seat] ? seat : 1;
}

KeyVerdict JudgeKey(Phase phase, const GameState& game, const SeatsPresent& present, int seat,
                    const PhysicalKey& key) {
  // Seat 0, or any number outside 1..3, only watches; this is checked before the turn.
  if (seat < 1 || seat > kSeats) return KeyVerdict::Watching;
  if (seat != ActingSeat(phase, game, present)) return KeyVerdict::NotYourTurn;
  // At the editor's question only an unshifted N is taken from the acting seat.
  if (phase == Phase::EditorPrompt && !(key.ch == 'N' && !key.shift)) return KeyVerdict::NoEditor;
  return KeyVerdict::Take;
}

std::string RefusalText(KeyVerdict verdict, Phase phase, const GameState& game,
                        const SeatsPresent& present) {
  switch (verdict) {
    case KeyVerdict::Take: return {};
    case KeyVerdict::Watching: return "You are watching this game: its three seats are taken.";
    case KeyVerdict::NoEditor: return "The editor is not available in a room: answer N.";
    case KeyVerdict::NotYourTurn: break;
  }
  const int own = OwnSeat(phase, game);
  std::string text;
  switch (ActorOf(phase)) {
    case Actor::FirstPlayer: return "Player 1 answers here.";
    case Actor::NamingPlayer:
      if (game.namingPlayer == 0) return "Player 1 answers here.";
      text = "Player " + std::to_string(own) + " is typing a name.";
      break;
    case Actor::CurrentPlayer: text = "It is " + NameOf(game, own) + "'s turn."; break;
  }
  // Added only when the acting seat has no device, because then seat 1's keys count for it.
  if (!present[own]) text += " Player 1 plays for that seat while it is empty.";
  return text;
}

}  // namespace spin
