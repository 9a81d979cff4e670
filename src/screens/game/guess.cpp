// F3, guess the puzzle: a line typed with no time limit, right only when it
// equals the puzzle as stored, a small letter in it matched by its capital.
#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/command_keys.h"
#include "screens/game/rules.h"
#include "screens/game/tunes.h"

namespace spin {

namespace {
const std::string kBlankRow(79, ' ');
}  // namespace

Phase StepGuessCommand(Program& p) {
  Console& con = p.con;
  SetCommandKeys(p, TrapState::Off);
  std::string guess;
  con.PrintAt(kMessageRow, 1, "What is your guess ? ");
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    const std::string& k = wait.key;
    if (k.size() != 1) continue;  // function, cursor and other extended keys
    const char c = k[0];
    if (c == '\r') break;
    if (c == '\b') {
      if (!guess.empty()) guess.pop_back();
      con.PrintAt(kGuessRow, 1, kBlankRow);
    } else if (guess.size() < kMaxGuessLength) {
      // Every other key is taken, control characters too.
      guess += CapitalOf(c);
    } else {
      continue;  // a longer guess could not be centred, nor be right
    }
    // Centred on column 40; the blank after it erases a character taken back.
    con.PrintAt(kGuessRow, 40 - static_cast<int>(guess.size()) / 2, guess);
    con.Print(" ");
    const Screen& s = con.screen();
    con.Locate(s.cursorRow, s.cursorCol - 1);
  }
  return GuessSolves(guess, p.game.puzzleText) ? Phase::WinRound : Phase::WrongGuess;
}

Phase StepWrongGuess(Program& p) {
  Console& con = p.con;
  con.PrintAt(kGuessRow, 1, kBlankRow);
  p.sound.Play(kLowNoteTune);  // also with the sound off
  con.PrintAt(kMessageRow, 1, "Sorry, that's not it.");
  con.NewLine();
  con.Pause(kNoticeSeconds);
  return Phase::LoseTurn;
}

}  // namespace spin
