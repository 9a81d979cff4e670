// The one global state of a run: the players, the round, the sound flag and
// what the round in play has laid out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace spin {

struct Player {
  std::string name = std::string(10, ' ');
  float roundScore = 0;
  float gameTotal = 0;
  int16_t freeSpinCount = 0;
  std::string freeSpinMarker;
};

struct GameState {
  int16_t numberOfPlayers = 1;
  std::array<Player, 4> players;  // indexed 1 to 3
  int16_t currentPlayer = 1;
  int16_t roundNumber = 1;
  int16_t soundFlag = 1;  // 1 on, -1 off
  int16_t savedShiftFlags = 0;
  std::vector<int32_t> usedPuzzles;  // record numbers, in the order played
  int16_t nextUsedSlot = 1;
  std::string usedLetters;
  std::string puzzleText;
  std::string categoryText;
  int16_t hiddenConsonants = 0;
  int16_t hiddenVowels = 0;
  int16_t callMode = 0;  // 0 consonant call, -1 vowel call
  int16_t landedValue = 0;
  int16_t winner = 1;
  // The player whose name is being typed, 0 while no name is: a room takes
  // a name's keys from that player's seat alone.
  int16_t namingPlayer = 0;

  bool SoundOn() const { return soundFlag == 1; }
  Player& Current() { return players[currentPlayer]; }
};

}  // namespace spin
