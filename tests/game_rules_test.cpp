// The game's decisions as tables: who starts a round, who wins, what a key
// at the letter prompt means, the board's columns, the puzzle draw, the
// turn clock and the champions list's sort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/champions.h"
#include "screens/game/board.h"
#include "screens/game/rules.h"

namespace spin {
namespace {

TEST(Rounds, FirstPlayerOfEachRound) {
  struct Case {
    int players;
    std::vector<int> firsts;  // rounds 1 to 5
  } cases[] = {{1, {1, 1, 1, 1, 1}}, {2, {1, 2, 1, 2, 1}}, {3, {1, 2, 3, 1, 2}}};
  for (const Case& c : cases)
    for (int round = 1; round <= 5; ++round)
      EXPECT_EQ(FirstPlayerOfRound(round, c.players), c.firsts[round - 1])
          << c.players << " players, round " << round;
}

TEST(GameEnd, TheHighestTotalWinsAndATieGoesToTheLowerNumber) {
  struct Case {
    std::vector<float> totals;
    int winner;
  } cases[] = {
      {{0}, 1},        {{0, 0, 0}, 1},        {{500, 800, 800}, 2},
      {{900, 800}, 1}, {{200, 200, 1200}, 3}, {{1500, 1500, 1500}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseWinner(c.totals), c.winner) << ::testing::PrintToString(c.totals);
}

TEST(LetterCheck, WhatAKeyMeansAtThePrompt) {
  constexpr int kDollars = 500, kVowelBought = 0;
  struct Case {
    char key;
    int landed, callMode;
    const char* used;
    LetterVerdict verdict;
  } cases[] = {
      {'T', kDollars, 0, "", LetterVerdict::Accept},
      {'t', kDollars, 0, "", LetterVerdict::Accept},  // typed with Shift: its capital
      {'A', kDollars, 0, "", LetterVerdict::BuyVowels},
      {'e', kDollars, 0, "", LetterVerdict::BuyVowels},
      {'A', kDollars, 0, "A", LetterVerdict::BuyVowels},  // before the repeat test
      {'T', kDollars, 0, "RST", LetterVerdict::Repeated},
      {'s', kDollars, 0, "RST", LetterVerdict::Repeated},
      {'7', kDollars, 0, "", LetterVerdict::Ignore},
      {'!', kDollars, 0, "", LetterVerdict::Ignore},
      {' ', kDollars, 0, "", LetterVerdict::Ignore},
      {'E', kVowelBought, -1, "", LetterVerdict::Accept},
      {'E', kVowelBought, -1, "E", LetterVerdict::Repeated},
      {'T', kVowelBought, -1, "", LetterVerdict::Ignore},  // a consonant for a bought vowel
      {'5', kVowelBought, -1, "", LetterVerdict::Ignore},
      {'Y', kDollars, 0, "", LetterVerdict::Accept},  // Y is a consonant
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckLetter(c.key, c.landed, c.callMode, c.used), c.verdict)
        << "'" << c.key << "' landed " << c.landed << " used " << c.used;
}

TEST(Board, TileAndPanelColumns) {
  // "BOLD & WISE": tiles at 29, 31, 33, 35, the ampersand at 39, tiles at
  // 43 to 49.
  const int expected[] = {29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49};
  for (int p = 1; p <= 11; ++p) EXPECT_EQ(TileColumn(p, 11), expected[p - 1]) << p;
  EXPECT_EQ(TileColumn(1, 1), 39);
  EXPECT_EQ(TileColumn(1, 39), 1);
  EXPECT_EQ(TileColumn(39, 39), 77);
  // Forty characters stand one column further right: from column 1 to 79,
  // the last tile's blank in column 80.
  EXPECT_EQ(TileColumn(1, 40), 1);
  EXPECT_EQ(TileColumn(40, 40), 79);

  const std::string consonants = "BCDFGHJKLMNPQRSTVWXYZ";
  for (size_t i = 0; i < consonants.size(); ++i)
    EXPECT_EQ(PanelColumn(consonants[i]), 15 + 2 * static_cast<int>(i)) << consonants[i];
  const std::string vowels = "AEIOU";
  for (size_t i = 0; i < vowels.size(); ++i)
    EXPECT_EQ(PanelColumn(vowels[i]), 62 + 2 * static_cast<int>(i)) << vowels[i];
}

TEST(TurnClock, ElapsedTimeAcrossMidnight) {
  // The clock is single precision: near midnight it reads in steps of 1/128 s.
  EXPECT_FLOAT_EQ(TurnElapsed(43200.0f, 43215.5f), 15.5f);
  EXPECT_NEAR(TurnElapsed(86395.0f, 86399.99f), 4.99f, 0.008);
  EXPECT_FLOAT_EQ(TurnElapsed(86395.0f, 0.0f), 5.0f);
  EXPECT_NEAR(TurnElapsed(86395.0f, 10.01f), 15.01f, 0.008);
  EXPECT_GT(TurnElapsed(86395.0f, 10.01f), kTurnLimitSeconds);
  EXPECT_FALSE(TurnElapsed(86395.0f, 10.0f) > kTurnLimitSeconds);
}

TEST(PuzzleDraw, EveryRecordCanBeDrawnAndNoneBeyond) {
  EXPECT_EQ(DrawnRecord(0.0f, 688), 1);
  EXPECT_EQ(DrawnRecord(0.5f, 688), 345);
  // The largest draw below 1 picks the last record, even of the largest file.
  const float highest = 1.0f - 1.0f / 16777216.0f;
  EXPECT_EQ(DrawnRecord(highest, 688), 688);
  EXPECT_EQ(DrawnRecord(highest, 32767), 32767);
  EXPECT_EQ(DrawnRecord(highest, 1), 1);

  EXPECT_FALSE(EveryPuzzlePlayed({}, 2));
  EXPECT_FALSE(EveryPuzzlePlayed({2, 2}, 2));
  EXPECT_TRUE(EveryPuzzlePlayed({2, 1}, 2));
  EXPECT_TRUE(EveryPuzzlePlayed({1}, 1));
  // Records played from a longer file before it shrank do not count.
  EXPECT_FALSE(EveryPuzzlePlayed({5, 7, 1}, 2));
}

TEST(Champions, ScoreTextsFitTheFieldAndSortByValue) {
  struct Case {
    float total;
    const char* stored;  // the 6-byte field
  } cases[] = {
      {0, "     0"},      {200, "   200"},    {5000, "  5000"}, {99999, " 99999"},
      {100000, "100000"}, {654321, "654321"}, {1e6f, "999999"}, {3.5e7f, "999999"},
  };
  for (const Case& c : cases) {
    const ChampionRecord r = ChampionRecord::FromTexts("X", ChampionScoreText(c.total));
    EXPECT_EQ(std::string(r.score.data(), r.score.size()), c.stored) << c.total;
  }
  // A total of six digits sorts above every smaller one.
  ChampionList list = DefaultChampions();
  list[0] = ChampionRecord::FromTexts("FIVE DIGITS", ChampionScoreText(99999));
  list[10] = ChampionRecord::FromTexts("SIX DIGITS", ChampionScoreText(123456));
  SortChampions(list);
  EXPECT_EQ(std::string(list[0].name.data(), 10), "SIX DIGITS");
  EXPECT_EQ(std::string(list[1].name.data(), 11), "FIVE DIGITS");
}

std::vector<std::string> Names(const ChampionList& list) {
  std::vector<std::string> names;
  for (const ChampionRecord& r : list) {
    std::string n(r.name.data(), r.name.size());
    names.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
  }
  return names;
}

TEST(Champions, TheGappedSortAsTheListHasAlwaysDoneIt) {
  // A winner with 5000 entered into a freshly cleared list.
  ChampionList cleared = DefaultChampions();
  cleared[10] = ChampionRecord::FromTexts("WINNER", ChampionScoreText(5000));
  SortChampions(cleared);
  EXPECT_EQ(Names(cleared),
            (std::vector<std::string>{"WINNER", "PLAYER 2", "PLAYER 1", "PLAYER 4", "PLAYER 5",
                                      "PLAYER 6", "PLAYER 7", "PLAYER 8", "PLAYER 9", "PLAYER 10",
                                      "PLAYER 3"}));

  // 750 into a full list lands eighth, between 800 and 700; the 0 drops out.
  ChampionList full;
  const int scores[] = {5000, 3500, 2500, 1500, 1000, 900, 800, 700, 600, 0};
  for (int i = 0; i < 10; ++i)
    full[i] = ChampionRecord::FromTexts("P" + std::to_string(scores[i]),
                                        ChampionScoreText(static_cast<float>(scores[i])));
  full[10] = ChampionRecord::FromTexts("NEW", ChampionScoreText(750));
  SortChampions(full);
  EXPECT_EQ(Names(full), (std::vector<std::string>{"P5000", "P3500", "P2500", "P1500", "P1000",
                                                   "P900", "P800", "NEW", "P700", "P600", "P0"}));

  // Blank entries (a champions file that was missing) sort below every score.
  ChampionList blank;
  blank.fill(ChampionRecord::FromTexts("", ""));
  blank[10] = ChampionRecord::FromTexts("ONLY", ChampionScoreText(200));
  SortChampions(blank);
  EXPECT_EQ(Names(blank)[0], "ONLY");
}

TEST(Champions, ScoreValues) {
  EXPECT_EQ(ScoreValue("  5000"), 5000);
  EXPECT_EQ(ScoreValue("     0"), 0);
  EXPECT_EQ(ScoreValue("      "), 0);
  EXPECT_EQ(ScoreValue("100000"), 100000);
}

}  // namespace
}  // namespace spin
