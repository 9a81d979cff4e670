// The seat rule: which seat's keys count, as a table of phases and states.
#include "remote/seat_rule.h"

#include <gtest/gtest.h>

#include "machine/keys.h"

namespace spin {
namespace {

// Game sets the three counters and fixed names: seat 1 "ANN", seat 2 "BOB" padded with blanks,
// seat 3 empty. The refusal cases below rely on these names: trailing blanks are dropped ("It is
// BOB's turn."), and an empty name is shown as "player 3".
GameState Game(int players, int current, int naming = 0) {
  GameState g;
  g.numberOfPlayers = static_cast<int16_t>(players);
  g.currentPlayer = static_cast<int16_t>(current);
  g.namingPlayer = static_cast<int16_t>(naming);
  g.players[1].name = "ANN";
  g.players[2].name = "BOB       ";
  g.players[3].name = "";
  return g;
}

// Each table has four flags indexed by seat number. Index 0 is false in each, and seats 1 to 3 sit
// at indexes 1 to 3. kAll fills every seat, kOnlyFirst only seat 1, and kNoSecond seats 1 and 3.
constexpr SeatsPresent kAll{false, true, true, true};
constexpr SeatsPresent kOnlyFirst{false, true, false, false};
constexpr SeatsPresent kNoSecond{false, true, false, true};

// The table expects three kinds of answer. The start-up questions, GameStart and the end-of-game
// phases go to seat 1 whoever's turn it is. The round phases follow currentPlayer. PlayersPrompt
// follows namingPlayer, with 0 and 1 both giving seat 1. When the seat that should act is empty,
// seat 1 acts for it: Game(2, 2) with kOnlyFirst gives 1. With kNoSecond, seat 3 still acts for
// itself.
TEST(SeatRule, WhichSeatActs) {
  struct Case {
    Phase phase;
    GameState game;
    SeatsPresent present;
    int seat;
  };
  const Case cases[] = {
      {Phase::ProgramStart, Game(3, 2), kAll, 1},
      {Phase::InstructionsPrompt, Game(3, 2), kAll, 1},
      {Phase::EditorPrompt, Game(3, 3), kAll, 1},
      {Phase::PlayersPrompt, Game(1, 1), kAll, 1},     // the number of players
      {Phase::PlayersPrompt, Game(3, 1, 1), kAll, 1},  // the first name
      {Phase::PlayersPrompt, Game(3, 1, 2), kAll, 2},  // the second, from seat 2
      {Phase::PlayersPrompt, Game(3, 1, 3), kAll, 3},
      {Phase::PlayersPrompt, Game(3, 1, 2), kNoSecond, 1},  // nobody at seat 2: seat 1 types it
      {Phase::GameStart, Game(3, 2), kAll, 1},
      {Phase::RoundSetup, Game(3, 2), kAll, 2},
      {Phase::AwaitCommand, Game(3, 2), kAll, 2},
      {Phase::AwaitCommand, Game(3, 3), kAll, 3},
      {Phase::AwaitCommand, Game(2, 2), kOnlyFirst, 1},  // one device plays for all
      {Phase::AwaitCommand, Game(3, 3), kNoSecond, 3},
      {Phase::LetterPrompt, Game(3, 3), kAll, 3},
      {Phase::GuessCommand, Game(3, 2), kAll, 2},
      {Phase::FreeSpinOffer, Game(3, 2), kAll, 2},
      {Phase::WinRound, Game(3, 3), kAll, 3},
      {Phase::QuitCommand, Game(3, 3), kAll, 3},
      {Phase::GameEnd, Game(3, 3), kAll, 1},  // play again?
      {Phase::NewGame, Game(3, 3), kAll, 1},
      {Phase::ProgramExit, Game(3, 3), kAll, 1},
      {Phase::End, Game(3, 3), kAll, 1},
  };
  // Each message names the phase and both player counters, because a case has no label of its own.
  for (const Case& c : cases)
    EXPECT_EQ(ActingSeat(c.phase, c.game, c.present), c.seat)
        << PhaseName(c.phase) << ", current player " << c.game.currentPlayer << ", naming "
        << c.game.namingPlayer;
}

// JudgeKey gives the verdict for a key sent from a seat, and RefusalText gives the line that
// device is shown, which is empty for Take. Seat 0 is a device without a seat and gets Watching.
// Example: with Game(3, 2) and kNoSecond, ActingSeat gives seat 1, so seat 3 is refused. The text
// still names BOB and adds that player 1 plays for that seat. At EditorPrompt only a capital N
// from the acting seat is taken; Y and lowercase n get NoEditor.
TEST(SeatRule, KeysTakenAndRefusedWithWhatTheDeviceSays) {
  const PhysicalKey n = *KeyForCharacter('N'), y = *KeyForCharacter('Y'),
                    smallN = *KeyForCharacter('n'), f1 = *KeyNamed("F1");
  struct Case {
    Phase phase;
    GameState game;
    SeatsPresent present;
    int seat;
    PhysicalKey key;
    KeyVerdict verdict;
    const char* says;
  };
  const Case cases[] = {
      {Phase::AwaitCommand, Game(3, 2), kAll, 2, f1, KeyVerdict::Take, ""},
      {Phase::AwaitCommand, Game(3, 2), kAll, 1, f1, KeyVerdict::NotYourTurn, "It is BOB's turn."},
      {Phase::AwaitCommand, Game(3, 3), kAll, 2, f1, KeyVerdict::NotYourTurn,
       "It is player 3's turn."},
      {Phase::AwaitCommand, Game(3, 2), kNoSecond, 3, f1, KeyVerdict::NotYourTurn,
       "It is BOB's turn. Player 1 plays for that seat while it is empty."},
      {Phase::AwaitCommand, Game(3, 2), kAll, 0, f1, KeyVerdict::Watching,
       "You are watching this game: its three seats are taken."},
      {Phase::PlayersPrompt, Game(3, 1, 2), kAll, 3, n, KeyVerdict::NotYourTurn,
       "Player 2 is typing a name."},
      {Phase::PlayersPrompt, Game(3, 1), kAll, 2, n, KeyVerdict::NotYourTurn,
       "Player 1 answers here."},
      {Phase::EditorPrompt, Game(1, 1), kAll, 1, n, KeyVerdict::Take, ""},
      {Phase::EditorPrompt, Game(1, 1), kAll, 1, y, KeyVerdict::NoEditor,
       "The editor is not available in a room: answer N."},
      {Phase::EditorPrompt, Game(1, 1), kAll, 1, smallN, KeyVerdict::NoEditor,
       "The editor is not available in a room: answer N."},
      {Phase::EditorPrompt, Game(1, 1), kAll, 2, y, KeyVerdict::NotYourTurn,
       "Player 1 answers here."},
      {Phase::GameEnd, Game(2, 2), kAll, 2, n, KeyVerdict::NotYourTurn, "Player 1 answers here."},
  };
  for (const Case& c : cases) {
    const KeyVerdict verdict = JudgeKey(c.phase, c.game, c.present, c.seat, c.key);
    EXPECT_EQ(verdict, c.verdict) << PhaseName(c.phase) << " from seat " << c.seat;
    // The text is checked for every verdict, including Take, whose text must be empty.
    EXPECT_EQ(RefusalText(verdict, c.phase, c.game, c.present), c.says)
        << PhaseName(c.phase) << " from seat " << c.seat;
  }
}

}  // namespace
}  // namespace spin
