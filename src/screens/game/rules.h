// The game's decisions that depend only on data: who starts a round, who wins
// the game, what a key at the letter prompt means, which puzzle a draw picks,
// how long a turn has run. The phases act on what these decide.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spin {

inline constexpr float kTurnLimitSeconds = 15;
inline constexpr float kVowelPrice = 250;
inline constexpr float kMinimumWin = 200;
// The guess is shown centred on a row of 80 columns.
inline constexpr size_t kMaxGuessLength = 79;

// The vowels, in the letter panel's order.
inline constexpr std::string_view kVowels = "AEIOU";
bool IsVowel(char c);

// The first player of round `round` (1-5): player 1 in round 1, then the
// round number modulo the number of players, 0 meaning the last player.
int FirstPlayerOfRound(int round, int numberOfPlayers);

// The player with the highest game total; a tie goes to the lower number.
// `totals` holds players 1, 2, ... in order.
int ChooseWinner(std::span<const float> totals);

// What the letter check makes of one key at the letter prompt.
enum class LetterVerdict {
  BuyVowels,  // a vowel after a dollar wedge: the prompt starts again
  Ignore,     // the wrong kind of key, or no letter: the prompt goes on
  Repeated,   // called before in this round: the turn is lost
  Accept,     // the letter is called
};
// `key` is the key as typed; a lower-case letter counts as its capital.
LetterVerdict CheckLetter(char key, int landedValue, int callMode, std::string_view usedLetters);
// A typed a-z as its capital; every other key as it is.
char CapitalOf(char key);
// Whether the call of `letter`, a capital, reveals the puzzle's character
// `c`: the letter itself, or its small form (a puzzle may hold small letters;
// they show as stored).
bool CallReveals(char letter, char c);
// Whether a guess, typed in capitals, is the puzzle: character by character,
// a small letter of the puzzle matched by its capital.
bool GuessSolves(std::string_view guess, std::string_view puzzle);

// Seconds since `start` on the time-of-day clock, which starts again from 0
// at midnight.
float TurnElapsed(float start, float now);

// The record that a draw r in [0, 1) picks among `count`: every number from 1
// to count is equally likely.
int32_t DrawnRecord(float r, int32_t count);
// Whether `used` holds every record number from 1 to `count`.
bool EveryPuzzlePlayed(const std::vector<int32_t>& used, int32_t count);

// The champions file's score text for a game total: the decimal text with its
// leading blank ("  5000" once right-aligned); six digits fill the field
// without the blank, and larger totals are held at 999999 so that they still
// sort above smaller ones.
std::string ChampionScoreText(float total);

}  // namespace spin
