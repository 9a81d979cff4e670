#include "screens/game/rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "machine/console.h"

namespace spin {

bool IsVowel(char c) { return kVowels.find(c) != std::string_view::npos; }

int FirstPlayerOfRound(int round, int numberOfPlayers) {
  const int player = round % numberOfPlayers;
  return player == 0 ? numberOfPlayers : player;
}

int ChooseWinner(std::span<const float> totals) {
  int winner = 1;
  for (size_t i = 1; i < totals.size(); ++i)
    if (totals[i] > totals[winner - 1]) winner = static_cast<int>(i) + 1;
  return winner;
}

char CapitalOf(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 32) : key; }

bool CallReveals(char letter, char c) { return CapitalOf(c) == letter; }

bool GuessSolves(std::string_view guess, std::string_view puzzle) {
  return std::equal(guess.begin(), guess.end(), puzzle.begin(), puzzle.end(),
                    [](char typed, char c) { return typed == CapitalOf(c); });
}

LetterVerdict CheckLetter(char key, int landedValue, int callMode, std::string_view usedLetters) {
  const char k = CapitalOf(key);
  const bool vowel = IsVowel(k);
  if (landedValue > 1 && vowel) return LetterVerdict::BuyVowels;
  // A vowel suits a vowel call, anything else a consonant call.
  if (vowel != (callMode == -1)) return LetterVerdict::Ignore;
  // A letter called before in this round, by anyone, costs the turn.
  if (usedLetters.find(k) != std::string_view::npos) return LetterVerdict::Repeated;
  if (k < 'A' || k > 'Z') return LetterVerdict::Ignore;
  return LetterVerdict::Accept;
}

float TurnElapsed(float start, float now) {
  float elapsed = now - start;
  // The clock passed midnight since the prompt started.
  if (elapsed < 0) elapsed += 86400;
  return elapsed;
}

int32_t DrawnRecord(float r, int32_t count) {
  // In double: in single precision r * count can round up to count itself.
  return static_cast<int32_t>(std::floor(static_cast<double>(r) * count)) + 1;
}

bool EveryPuzzlePlayed(const std::vector<int32_t>& used, int32_t count) {
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  int32_t played = 0;
  for (int32_t n : used) {
    if (n < 1 || n > count || seen[n]) continue;
    seen[n] = true;
    ++played;
  }
  return played >= count;
}

std::string ChampionScoreText(float total) {
  if (total < 100000) return DecimalText(total);
  const long held = std::lround(std::min(total, 999999.0f));
  return std::to_string(held);
}

}  // namespace spin
