// Whose keys count in a room: the seat rule. Three devices play one game,
// each from a seat; a key counts only from the seat that may act now, which
// follows from the program's phase and game state alone.
#pragma once

#include <array>
#include <string>

#include "machine/machine.h"
#include "program/game_state.h"
#include "program/phase.h"

namespace spin {

inline constexpr int kSeats = 3;

// Which seats have a device in them now, by seat number (index 0 unused).
using SeatsPresent = std::array<bool, kSeats + 1>;

// The seat that may act: the player's own for their name and in their turn;
// seat 1 at the title, the rules, the number of players and the question
// whether to play again. A player whose seat has no device in it is played
// from seat 1, as at one keyboard.
int ActingSeat(Phase phase, const GameState& game, const SeatsPresent& present);

// What becomes of a key from `seat` (0: a device that watches).
enum class KeyVerdict {
  Take,         // it goes to the program
  NotYourTurn,  // another seat acts now
  Watching,     // the device has no seat
  NoEditor,     // the editor is not reached from a room: only N answers its question
};
KeyVerdict JudgeKey(Phase phase, const GameState& game, const SeatsPresent& present, int seat,
                    const PhysicalKey& key);

// What the device of a refused key says.
std::string RefusalText(KeyVerdict verdict, Phase phase, const GameState& game,
                        const SeatsPresent& present);

}  // namespace spin
