// Turns as players play them: spins and their wedges, letter calls, bought
// vowels, the timed prompt, guesses, the round's end and the commands that
// return into the wait.
#include <gtest/gtest.h>

#include <cmath>

#include "game_table.h"
#include "machine/sound.h"
#include "screens/game/board.h"
#include "screens/game/rules.h"
#include "sound_check.h"

namespace spin {
namespace {

using testing::Cells;
using testing::GlyphColour;
using testing::LandNextSpinOn;
using testing::PlayFrom;
using testing::RunSoundings;
using testing::Sounding;
using testing::TableSetup;
using testing::WedgeWith;

// What PrepareGameScreen's idle pause leaves on the clock before a round.
constexpr double kSetUp = kSettingUpPauseSeconds;

std::string Row(testing::Table& t, int row) { return t.run.Row(row); }

// The soundings that are tones, not the clicks of a spin.
std::vector<Sounding> Tones(const std::vector<Sounding>& all) {
  std::vector<Sounding> tones;
  for (const Sounding& s : all)
    if (s.length > 0.003) tones.push_back(s);
  return tones;
}

TEST(Spin, AConsonantEarnsTheWedgeForEachOccurrence) {
  TableSetup setup;
  setup.puzzles = {{"PHRASE", "A BIG BAD BUG"}};
  setup.prepare = [](Program& p) { LandNextSpinOn(p, WedgeWith(1, 300)); };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F1> B");
  EXPECT_EQ(t->run.Phase(), "AwaitCommand");
  const GameState& g = t->game();
  EXPECT_EQ(g.landedValue, 300);
  EXPECT_EQ(g.players[1].roundScore, 900);
  EXPECT_EQ(g.hiddenConsonants, 3);  // B, B, B of B G B D B G
  EXPECT_EQ(g.hiddenVowels, 4);
  EXPECT_EQ(g.usedLetters, "B");
  const std::string board = Row(*t, kBoardRow);
  for (int p : {3, 7, 11}) EXPECT_EQ(Cells(board, TileColumn(p, 13), 1), "B") << p;
  EXPECT_EQ(Cells(board, TileColumn(1, 13), 1), "#");  // the A stays hidden
  EXPECT_EQ(Cells(Row(*t, kAmountRow), AmountColumn(1), 8), "    $900");
  EXPECT_EQ(Cells(Row(*t, kHubRow), kHubColumn, 10), "  $  300  ");
  // The called letter turns dark yellow on the panel; the others stay white.
  EXPECT_EQ(GlyphColour(t->screen(), kPanelRow, PanelColumn('B')), 15);
  EXPECT_EQ(GlyphColour(t->screen(), kPanelRow, PanelColumn('C')), 14);
  // One ding per B revealed.
  const auto tones = Tones(RunSoundings(*t->run.host, t->dir / "call.wav"));
  ASSERT_EQ(tones.size(), 12u);
  EXPECT_NEAR(tones[0].frequency, NoteFrequency(50), 6);
}

TEST(Spin, AMissOrARepeatPassesTheWheel) {
  struct Case {
    const char* used;
    const char* key;
    int player;  // whose turn it is after the call
    float score;
  } cases[] = {
      {"", "Z", 2, 0},     // not in the puzzle
      {"G", "G", 2, 0},    // called before in this round, although it is there
      {"G", "g", 2, 0},    // the same typed with Shift
      {"", "G", 1, 1000},  // in the puzzle: the same player goes on
  };
  for (const Case& c : cases) {
    TableSetup setup;
    setup.puzzles = {{"PHRASE", "A BIG BAD BUG"}};
    setup.names = {"ANN", "BOB"};
    setup.prepare = [&](Program& p) {
      p.game.usedLetters = c.used;
      LandNextSpinOn(p, WedgeWith(1, 500));
    };
    auto t = PlayFrom(setup, Phase::AwaitCommand, std::string("<F1> ") + c.key);
    EXPECT_EQ(t->run.Phase(), "AwaitCommand") << c.key;
    EXPECT_EQ(t->game().currentPlayer, c.player) << c.used << " " << c.key;
    EXPECT_EQ(t->game().players[1].roundScore, c.score) << c.used << " " << c.key;
  }
}

TEST(Spin, AVowelAfterASpinMustBeBoughtAndTheClockStartsAgain) {
  TableSetup setup;
  setup.puzzles = {{"PHRASE", "A BIG BAD BUG"}};
  setup.sound = false;  // the buzz sounds all the same
  setup.prepare = [](Program& p) { LandNextSpinOn(p, WedgeWith(1, 500)); };
  auto t = PlayFrom(setup, Phase::AwaitCommand,
                    "<F1> <wait 10> a <wait 1> <snap notice> <wait 0.8> <snap again> <wait 30>",
                    Phase::TimeUp);
  EXPECT_EQ(Cells(t->run.SnapRow("notice", kMessageRow), 1, 22), "You must BUY vowels!!!");
  EXPECT_EQ(Cells(t->run.SnapRow("again", kMessageRow), 1, 22), "What letter please ?  ");
  EXPECT_EQ(Cells(t->run.SnapRow("again", kCountdownRow), kCountdownColumn, 4), " 15 ");
  // The vowel came 10 s after the spin began; the buzz takes half a second
  // and the notice holds 1 s; then a fresh 15 s, up at the first reading
  // past them.
  EXPECT_NEAR(t->now(), kSetUp + 10 + 0.5 + 1 + 15.01, 0.011);
  EXPECT_EQ(t->game().usedLetters, "");
  const auto tones = Tones(RunSoundings(*t->run.host, t->dir / "buzz.wav"));
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].frequency, NoteFrequency(20), 2);
  EXPECT_NEAR(tones[1].frequency, NoteFrequency(10), 2);
}

// The special wedges, with the sound on: what is heard, where the turn goes.
TEST(Spin, BankruptAndLoseTurnWithAndWithoutASavedFreeSpin) {
  const double lowNote = NoteFrequency(1);
  struct Case {
    int value;
    int freeSpins;
    const char* phase;  // where the script leaves the program
    int lowNotes;
    int runNotes;  // notes of the falling run
  } cases[] = {
      {kLoseTurn, 0, "AwaitCommand", 2, 0},    // the tune twice, the wheel passes on
      {kLoseTurn, 1, "FreeSpinOffer", 1, 0},   // once, then the offer
      {kBankrupt, 0, "AwaitCommand", 1, 42},   // the run, then the tune
      {kBankrupt, 1, "FreeSpinOffer", 0, 42},  // the run only
  };
  for (const Case& c : cases) {
    TableSetup setup;
    setup.names = {"ANN", "BOB"};
    setup.prepare = [&](Program& p) {
      p.game.players[1].roundScore = 750;
      p.game.players[1].gameTotal = 1200;
      p.game.players[1].freeSpinCount = static_cast<int16_t>(c.freeSpins);
      LandNextSpinOn(p, WedgeWith(1, c.value));
    };
    auto t = PlayFrom(setup, Phase::AwaitCommand, "<F1>");
    SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.freeSpins));
    EXPECT_EQ(t->run.Phase(), c.phase);
    const Player& ann = t->game().players[1];
    EXPECT_EQ(ann.roundScore, c.value == kBankrupt ? 0 : 750);
    EXPECT_EQ(ann.gameTotal, 1200);
    EXPECT_EQ(ann.freeSpinCount, c.freeSpins);
    EXPECT_EQ(t->game().currentPlayer, c.freeSpins ? 1 : 2);
    if (c.freeSpins) {
      EXPECT_EQ(Cells(Row(*t, kMessageRow), 1, 20), "Use FREE SPIN ?(Y/N)");
    }

    const auto tones = Tones(RunSoundings(*t->run.host, t->dir / "wedge.wav"));
    int lows = 0, run = 0;
    for (const Sounding& s : tones) {
      if (std::abs(s.frequency - lowNote) < 3 && s.length > 0.4) ++lows;
      if (s.length < 0.03) ++run;
    }
    EXPECT_EQ(lows, c.lowNotes);
    EXPECT_EQ(run, c.runNotes);
    EXPECT_EQ(tones.size(), static_cast<size_t>(c.lowNotes + c.runNotes));
    if (c.runNotes) {
      EXPECT_NEAR(tones.front().frequency, NoteFrequency(84), 40);  // from the top down
      EXPECT_NEAR(tones[21].frequency, NoteFrequency(84 - 2 * 21), 4);
    }
  }
}

TEST(Spin, ASavedFreeSpinIsUsedOrKept) {
  struct Case {
    int freeSpins;
    const char* answer;
    int player, left;
    const char* marker;  // player 1's free-spin row
  } cases[] = {
      {2, "Y", 1, 1, "1FREE SPIN"},
      {1, "y", 1, 0, "          "},
      {1, "N", 2, 1, "1FREE SPIN"},
      {12, "Y", 1, 11, "1FREE SPIN"},       // only the last digit shows
      {3, "x <F1> n", 2, 3, "3FREE SPIN"},  // other keys are ignored
  };
  for (const Case& c : cases) {
    TableSetup setup;
    setup.names = {"ANN", "BOB"};
    setup.prepare = [&](Program& p) {
      p.game.players[1].freeSpinCount = static_cast<int16_t>(c.freeSpins);
      ShowFreeSpins(p, 1);  // as the round's set-up shows a count held from before
    };
    auto t = PlayFrom(setup, Phase::FreeSpinOffer, c.answer);
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(t->run.Phase(), "AwaitCommand");
    EXPECT_EQ(t->game().currentPlayer, c.player);
    EXPECT_EQ(t->game().players[1].freeSpinCount, c.left);
    EXPECT_EQ(Cells(Row(*t, kFreeSpinRow), BoxColumn(1), 10), c.marker);
  }
}

TEST(Spin, AFreeSpinWedgeSavesASpinAndTheSamePlayerGoesOn) {
  TableSetup setup;
  setup.names = {"ANN", "BOB"};
  setup.prepare = [](Program& p) { LandNextSpinOn(p, WedgeWith(1, kFreeSpin)); };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F1>");
  EXPECT_EQ(t->run.Phase(), "AwaitCommand");
  EXPECT_EQ(t->game().currentPlayer, 1);
  EXPECT_EQ(t->game().players[1].freeSpinCount, 1);
  EXPECT_EQ(Cells(Row(*t, kFreeSpinRow), BoxColumn(1), 10), "1FREE SPIN");
  EXPECT_EQ(Cells(Row(*t, kHubRow), kHubColumn, 10), " FREE SPIN");
}

TEST(Spin, NoSpinWhenNoConsonantIsHidden) {
  TableSetup setup;
  setup.puzzles = {{"PHRASE", "AIOU E"}};
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F1>");
  EXPECT_EQ(t->run.Phase(), "AwaitCommand");
  // The notice stays in the right box after its second.
  EXPECT_EQ(Cells(Row(*t, kMessageRow), kRightMessageColumn, 29), "There are NO MORE CONSONANTS!");
  EXPECT_EQ(Cells(Row(*t, kHubRow), kHubColumn, 10), " SPINWORD ");  // the wheel stood still
  EXPECT_EQ(t->p().wheel.position, 0);
}

TEST(LetterPrompt, TheCountdownTicksEachSecondAndTheTimeIsUpJustOver15Seconds) {
  TableSetup setup;
  setup.sound = false;
  setup.prepare = [](Program& p) { p.game.landedValue = 500; };
  // The prompt starts when the round's set-up has paused 0.2 s.
  auto t = PlayFrom(setup, Phase::LetterPrompt,
                    "<wait 0.7> <snap a> <F1> <Home> 1 . <wait 1.1> <snap b> <wait 12.7> <snap c> "
                    "<wait 0.205> <snap d> <wait 5>");
  auto countdownAt = [&](const char* snap) {
    return Cells(t->run.SnapRow(snap, kCountdownRow), kCountdownColumn, 4);
  };
  EXPECT_EQ(countdownAt("a"), " 15 ");
  // Function keys, cursor keys, digits and punctuation typed at 1 s do
  // nothing; the clock runs on.
  EXPECT_EQ(countdownAt("b"), " 13 ");
  EXPECT_EQ(countdownAt("c"), " 1  ");
  EXPECT_EQ(countdownAt("d"), " 0  ");
  EXPECT_EQ(t->run.Phase(), "AwaitCommand");
  EXPECT_EQ(t->game().usedLetters, "");
  // Time's up, at the first reading past 15 s: the tune (with the sound off)
  // and a second's notice, then the turn is lost.
  const auto tones = Tones(RunSoundings(*t->run.host, t->dir / "timeup.wav"));
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].start, kSetUp + 15.01, 0.002);
  EXPECT_NEAR(tones[0].frequency, NoteFrequency(1), 2);
}

TEST(LetterPrompt, TheTimeIsUpAtTheLimitWhateverTheTimeOfDay) {
  // Started at 23:59:55, the prompt ends 15 s later, in the new day.
  for (double startOfDay : {43200.0, 86395.0, 86399.99, 0.0}) {
    TableSetup setup;
    setup.clock = std::fmod(startOfDay - kSetUp + 86400, 86400);
    setup.prepare = [](Program& p) { p.game.landedValue = 500; };
    auto t = PlayFrom(setup, Phase::LetterPrompt, "<wait 60>", Phase::TimeUp);
    EXPECT_EQ(t->run.Phase(), "TimeUp") << startOfDay;
    EXPECT_NEAR(t->now() - kSetUp, 15.01, 0.011) << startOfDay;
  }
}

TEST(BuyVowel, TheVowelCostsTwoHundredFiftyPaidFirst) {
  struct Case {
    float score;
    const char* puzzle;
    const char* phase;
    float after;
    const char* message;
  } cases[] = {
      {250, "A BIG BAD BUG", "LetterPrompt", 0, "What letter please ?"},
      {1000, "A BIG BAD BUG", "LetterPrompt", 750, "What letter please ?"},
      {249, "A BIG BAD BUG", "AwaitCommand", 249, "  You need at least $250"},
      {1000, "GYM", "AwaitCommand", 1000, "All the vowels have been bought"},
  };
  for (const Case& c : cases) {
    TableSetup setup;
    setup.puzzles = {{"PHRASE", c.puzzle}};
    setup.sound = false;  // the refusals sound all the same
    setup.prepare = [&](Program& p) { p.game.players[1].roundScore = c.score; };
    // A refusal's tune comes first and holds the game half a second.
    auto t =
        PlayFrom(setup, Phase::AwaitCommand, "<F2> <wait 1> <snap bought>", Phase::LetterPrompt);
    SCOPED_TRACE(std::to_string(c.score) + " " + c.puzzle);
    EXPECT_EQ(t->run.Phase(), c.phase);
    EXPECT_EQ(t->game().players[1].roundScore, c.after);
    if (std::string(c.phase) == "AwaitCommand") {
      EXPECT_EQ(Cells(t->run.SnapRow("bought", kMessageRow), 1,
                      static_cast<int>(std::string(c.message).size())),
                c.message);
      const auto tones = Tones(RunSoundings(*t->run.host, t->dir / "refused.wav"));
      ASSERT_FALSE(tones.empty());
      EXPECT_NEAR(tones[0].frequency, NoteFrequency(c.score < 250 ? 1 : 20), 2);
    } else {
      EXPECT_EQ(t->game().callMode, -1);
      EXPECT_EQ(t->game().landedValue, 0);
    }
  }
}

TEST(BuyVowel, TheBoughtVowelIsRevealedAndConsonantsAreIgnored) {
  TableSetup setup;
  setup.puzzles = {{"PHRASE", "A BIG BAD BUG"}};
  setup.prepare = [](Program& p) { p.game.players[1].roundScore = 600; };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F2> T 7 a");
  EXPECT_EQ(t->run.Phase(), "AwaitCommand");
  EXPECT_EQ(t->game().usedLetters, "A");
  EXPECT_EQ(t->game().players[1].roundScore, 350);
  EXPECT_EQ(t->game().hiddenVowels, 2);
  EXPECT_EQ(t->game().hiddenConsonants, 6);
  EXPECT_EQ(Cells(Row(*t, kBoardRow), TileColumn(1, 13), 1), "A");
  EXPECT_EQ(Cells(Row(*t, kBoardRow), TileColumn(8, 13), 1), "A");
}

TEST(BuyVowel, TheLastHiddenLetterWinsTheRoundWithoutAGuess) {
  TableSetup setup;
  setup.puzzles = {{"PHRASE", "GYM A"}};
  setup.prepare = [](Program& p) {
    p.game.players[1].roundScore = 300;
    p.game.hiddenConsonants = 0;  // G, Y and M were called
  };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F2> A", Phase::RoundSetup);
  // $300 less the vowel leaves $50: the round is worth $200 all the same.
  EXPECT_EQ(t->game().players[1].gameTotal, 200);
  EXPECT_EQ(t->game().roundNumber, 2);
  EXPECT_EQ(t->run.Phase(), "WinRound");
}

TEST(Guess, ARightGuessBanksAtLeastTwoHundred) {
  struct Case {
    float score;
    const char* typed;
    float total;
  } cases[] = {
      {0, "\"hello world\"", 200},
      {150, "\"HELLO WORLD\"", 200},
      {1200, "\"HELLO WORLX\" <Backspace> D", 1200},
  };
  for (const Case& c : cases) {
    TableSetup setup;
    setup.prepare = [&](Program& p) {
      p.game.players[1].roundScore = c.score;
      p.game.players[1].gameTotal = 500;
    };
    auto t = PlayFrom(setup, Phase::AwaitCommand,
                      std::string("<F3> ") + c.typed + " <Enter> <wait 0.1> <snap won>");
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(t->run.Phase(), "WinRound");
    EXPECT_EQ(t->game().players[1].gameTotal, 500 + c.total);
    std::string won = t->run.snaps["won"];
    const std::string money = std::to_string(static_cast<int>(c.total));
    EXPECT_NE(won.find("Congratulations!! ANN you have won $ " + money), std::string::npos);
    EXPECT_NE(won.find("Strike any key to continue..."), std::string::npos);
  }
}

TEST(Guess, AWrongGuessCostsTheTurn) {
  const char* wrong[] = {
      "<Enter>",                           // nothing typed
      "\"H E L L O  W O R L D\" <Enter>",  // the board's spacing
      "\"HELLO WORLD \" <Enter>",          // a blank at the end
      "\"HELLO\" <F1> <Left> <Enter>",     // extended keys add nothing
  };
  for (const char* typed : wrong) {
    TableSetup setup;
    setup.names = {"ANN", "BOB"};
    setup.sound = false;
    auto t = PlayFrom(setup, Phase::AwaitCommand,
                      std::string("<F3> ") + typed + " <wait 1> <snap sorry>");
    SCOPED_TRACE(typed);
    EXPECT_EQ(t->run.Phase(), "AwaitCommand");
    EXPECT_EQ(t->game().currentPlayer, 2);
    EXPECT_NE(t->run.snaps["sorry"].find("Sorry, that's not it."), std::string::npos);
    const auto tones = Tones(RunSoundings(*t->run.host, t->dir / "wrong.wav"));
    ASSERT_EQ(tones.size(), 1u);  // with the sound off, once
  }
}

TEST(Guess, TheGuessIsCentredAndStopsGrowingAtTheRowsWidth) {
  TableSetup setup;
  auto t = PlayFrom(setup, Phase::AwaitCommand,
                    "<F3> \"AB\" <snap two> \"" + std::string(85, 'X') + "\" <snap full>");
  // Two characters: centred on column 40, then a blank.
  EXPECT_EQ(Cells(t->run.SnapRow("two", kGuessRow), 38, 5), " AB  ");
  EXPECT_EQ(Cells(t->run.SnapRow("full", kGuessRow), 1, 80), "AB" + std::string(77, 'X') + " ");
  EXPECT_EQ(t->screen().cursorRow, kGuessRow);
  EXPECT_EQ(t->screen().cursorCol, 80);
}

TEST(Board, AFortyCharacterPuzzleStandsInsideTheRow) {
  const std::string forty = "ABCDEFGHI KLMNOPQRS TUVWXYZAB CDEFGHIJKL";
  ASSERT_EQ(forty.size(), 40u);
  TableSetup setup;
  setup.puzzles = {{"LONG ONE", forty}};
  setup.prepare = [](Program& p) { LandNextSpinOn(p, WedgeWith(1, 500)); };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F1> B");
  const std::string board = Row(*t, kBoardRow);
  EXPECT_EQ(Cells(board, 1, 4), "# B ");  // the first tile at column 1, B revealed in place
  EXPECT_EQ(Cells(board, 77, 4), "# # ");
  EXPECT_EQ(Cells(board, TileColumn(29, 40), 1), "B");
  EXPECT_EQ(Cells(board, TileColumn(31, 40), 1), "#");
}

TEST(Board, TheBoardShowsPunctuationAndCountsEverythingElse) {
  TableSetup setup;
  setup.puzzles = {{"QUOTE", "IT'S 4 O'CLOCK - A.M. & ok!"}};
  auto t = PlayFrom(setup, Phase::AwaitCommand, "");
  const GameState& g = t->game();
  // Shown: the apostrophes, the hyphen, the full stops and the ampersand.
  // Hidden: I O O A and the small o as vowels; T S 4 C L C K M, the small k
  // and the "!" as consonants.
  EXPECT_EQ(g.hiddenVowels, 5);
  EXPECT_EQ(g.hiddenConsonants, 10);
  EXPECT_EQ(Cells(Row(*t, kCategoryRow), 38, 5), "QUOTE");
}

// A puzzle file may hold small letters: each is hidden like its capital,
// revealed by its capital's call and shown as stored, and a guess matches it.
TEST(SmallLetters, ACapitalsCallRevealsThemAndTheGuessMatchesThem) {
  TableSetup setup;
  setup.puzzles = {{"PHRASE", "Big bad BUG"}};
  setup.prepare = [](Program& p) {
    LandNextSpinOn(p, WedgeWith(1, 300));
    p.game.players[1].roundScore = 250;
  };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F1> B <F2> A");
  const GameState& g = t->game();
  EXPECT_EQ(g.players[1].roundScore, 900);  // three Bs at $300, less the vowel
  EXPECT_EQ(g.hiddenConsonants, 3);         // g d G
  EXPECT_EQ(g.hiddenVowels, 2);             // i U
  EXPECT_EQ(Cells(Row(*t, kBoardRow), TileColumn(1, 11), 21), "B # #   b a #   B # #");

  const struct {
    const char* typed;
    const char* phase;
  } guesses[] = {
      {"\"BIG BAD BUG\"", "WinRound"},
      {"\"big bad bug\"", "WinRound"},  // typed with Shift: capitals all the same
      {"\"BIG BAD BUGS\"", "AwaitCommand"},
  };
  for (const auto& c : guesses) {
    SCOPED_TRACE(c.typed);
    auto guessed =
        PlayFrom(setup, Phase::AwaitCommand, std::string("<F3> ") + c.typed + " <Enter> <wait 2>");
    EXPECT_EQ(guessed->run.Phase(), c.phase);
  }
}

TEST(Round, TheFirstPlayerOfEachRound) {
  struct Case {
    int players, round, first;
  } cases[] = {{1, 2, 1}, {2, 2, 2}, {2, 3, 1}, {3, 2, 2}, {3, 3, 3}, {3, 4, 1}, {3, 5, 2}};
  for (const Case& c : cases) {
    TableSetup setup;
    setup.names = std::vector<std::string>{"ANN", "BOB", "CY"};
    setup.names.resize(c.players);
    setup.round = c.round - 1;
    setup.currentPlayer = c.players;  // the winner of the round before
    auto t = PlayFrom(setup, Phase::GuessCommand, "\"HELLO WORLD\" <Enter> X", Phase::TurnStart);
    EXPECT_EQ(t->game().roundNumber, c.round);
    EXPECT_EQ(t->game().currentPlayer, c.first) << c.players << " players, round " << c.round;
  }
}

}  // namespace
}  // namespace spin

namespace spin {
namespace {

using testing::Cells;
using testing::PlayFrom;
using testing::RunSoundings;
using testing::TableSetup;

// F5 shows the game totals for 3 seconds, then the round scores again.
TEST(Commands, SubtotalsShowTheGameTotalsForThreeSeconds) {
  TableSetup setup;
  setup.names = {"ANN", "BOB"};
  setup.prepare = [](Program& p) {
    p.game.players[1].gameTotal = 1500;
    p.game.players[2].gameTotal = 700;
    p.game.players[1].roundScore = 300;
  };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F5> <wait 2.9> <snap totals> <wait 0.2>");
  EXPECT_EQ(Cells(t->run.SnapRow("totals", kAmountRow), AmountColumn(1), 8), "   $1500");
  EXPECT_EQ(Cells(t->run.SnapRow("totals", kAmountRow), AmountColumn(2), 8), "    $700");
  EXPECT_EQ(Cells(t->run.Row(kAmountRow), AmountColumn(1), 8), "    $300");
  EXPECT_EQ(Cells(t->run.Row(kAmountRow), AmountColumn(2), 8), "      $0");
  EXPECT_EQ(t->run.Phase(), "AwaitCommand");
}

TEST(Commands, KeysDuringTheSubtotals) {
  struct Case {
    const char* keys;  // pressed 1 s into the subtotals, looked at half a second later
    const char* phase;
    int sound;
    const char* amount;  // player 1's amount just after
  } cases[] = {
      // F4 switches the sound off and the round scores come back at once.
      {"<F4>", "AwaitCommand", -1, "    $300"},
      // A command key starts its command at once.
      {"<F6>", "GameEnd", 1, "   $1500"},
      // Any key ends the pause; the wait then reads it (and beeps).
      {"X", "AwaitCommand", 1, "    $300"},
  };
  for (const Case& c : cases) {
    TableSetup setup;
    setup.prepare = [](Program& p) {
      p.game.players[1].gameTotal = 1500;
      p.game.players[1].roundScore = 300;
    };
    auto t = PlayFrom(setup, Phase::AwaitCommand,
                      std::string("<F5> <wait 1> ") + c.keys + " <wait 0.5> <snap after>",
                      Phase::GameEnd);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(t->run.Phase(), c.phase);
    EXPECT_EQ(t->game().soundFlag, c.sound);
    if (std::string(c.phase) != "GameEnd") {
      EXPECT_EQ(Cells(t->run.SnapRow("after", kAmountRow), AmountColumn(1), 8), c.amount);
    }
  }
}

TEST(Commands, TheSoundToggleNamesWhatTheNextPressDoes) {
  auto t = PlayFrom(TableSetup{}, Phase::AwaitCommand,
                    "<F4> <snap off> X <wait 1> <F4> <snap on> X <wait 1>");
  EXPECT_EQ(Cells(t->run.SnapRow("off", 15), 2, 20), " [F4]: Sound On     ");
  EXPECT_EQ(Cells(t->run.SnapRow("on", 15), 2, 20), " [F4]: Sound Off    ");
  EXPECT_EQ(t->game().soundFlag, 1);
  // The ding of switching off is heard; the first X, with the sound off, is
  // silent; the second beeps at 523 Hz.
  const auto all = RunSoundings(*t->run.host, t->dir / "toggle.wav");
  std::vector<double> heard;
  for (const auto& s : all) heard.push_back(s.frequency);
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_NEAR(heard[0], NoteFrequency(50), 6);
  EXPECT_NEAR(heard[4], 523, 3);
}

TEST(Commands, QuitInTheFirstRoundShowsNoRoundsAndPlayerOneWins) {
  TableSetup setup;
  setup.names = {"ANN", "BOB", "CY"};
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F6>");
  EXPECT_EQ(t->run.Phase(), "GameEnd");
  EXPECT_EQ(t->run.Row(9), "After  0  rounds the standings are:");
  EXPECT_EQ(t->run.Row(12), "ANN            BOB            CY");
  EXPECT_EQ(t->run.Row(13), "      $0             $0             $0");
  EXPECT_EQ(t->run.Row(16), "ANN Wins!!!");
  EXPECT_EQ(t->run.Row(23), "                             PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(t->game().winner, 1);
}

TEST(Commands, TheStandingsShowTheWinnerInRed) {
  TableSetup setup;
  setup.names = {"ANN", "BOB", "A NAME OF TWENTY CHR"};
  setup.prepare = [](Program& p) {
    p.game.players[1].gameTotal = 500;
    p.game.players[2].gameTotal = 800;
    p.game.players[3].gameTotal = 800;
  };
  auto t = PlayFrom(setup, Phase::AwaitCommand, "<F6>");
  EXPECT_EQ(t->game().winner, 2);  // the tie goes to the lower number
  EXPECT_EQ(t->run.Row(16), "BOB Wins!!!");
  // A long name is cut to its place in the standings.
  EXPECT_EQ(t->run.Row(12), "ANN            BOB            A NAME OF TWEN");
  const Screen& s = t->screen();
  EXPECT_EQ(GlyphColour(s, 13, 7), 14);   // "$500"
  EXPECT_EQ(GlyphColour(s, 13, 22), 11);  // "$800", the winner's
  EXPECT_EQ(GlyphColour(s, 13, 37), 14);
  EXPECT_EQ(GlyphColour(s, 12, 16), 14);
  EXPECT_EQ(GlyphColour(s, 16, 1), 12);
}

}  // namespace
}  // namespace spin
