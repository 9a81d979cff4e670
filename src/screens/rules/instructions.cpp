// Three pages of rules, shown on request before the first game.
#include "screens/rules/instructions.h"

#include <initializer_list>
#include <string_view>

#include "program/program.h"
#include "program/version.h"

namespace spin {

namespace {

// Prints each line with a line end but the last, which leaves the cursor
// behind it; then one key, whatever it is, closes the page.
void ShowPage(Console& con, int firstRow, std::initializer_list<std::string_view> lines) {
  // Pages 2 and 3 start at row 5 and page 1 at row 1, so each page is cleared before its first
  // line is placed.
  con.Cls();
  con.Locate(firstRow, 1);
  size_t i = 0;
  for (std::string_view line : lines) {
    if (++i < lines.size())
      con.PrintLine(line);
    else
      con.Print(line);
  }
  // The key is read and dropped, so every key, the function keys included, turns the page the same
  // way.
  con.WaitAnyKey();
}

}  // namespace

// The pages come in a fixed order, each closed by one key, with no way to go back or skip ahead.
// The first page holds 19 lines on rows 1 to 19, the second 16 on rows 5 to 20 and the third 19 on
// rows 5 to 23. A line added to a page must keep it inside the screen's rows.
void ShowInstructions(Program& p) {
  Console& con = p.con;
  // The title line is a temporary string; it lives until the end of the full expression, so the
  // string_view to it in the list stays valid for the whole ShowPage call.
  ShowPage(con, 1,
           {
               std::string(15, ' ') + TitleWithVersion(),
               "",
               "     SPINWORD is a word game much like the old schoolroom guessing game of",
               "hangman.  One to three players take turns at the keyboard, and the rules are",
               "quick to learn.  Here is how a turn goes.",
               "     The goal is to solve the puzzle, a hidden phrase.  Each of its",
               "characters is shown as a blank tile on the board, and a short description",
               "under the tiles gives you a hint.  When it is your turn you have three",
               "choices:",
               "     [F1]  Spin the wheel and call a consonant.",
               "     [F2]  Buy a vowel for $250.",
               "     [F3]  Guess the puzzle.",
               "     If the consonant you call is in the puzzle, you earn the value the",
               "wheel shows for every time that letter appears, and you spin again.  If the",
               "consonant is not in the puzzle, or if the letter has already been called,",
               "play passes to the next contestant.  Every letter called is marked on the",
               "panel of used letters at the bottom of the screen.",
               "",
               "Press any key to continue...",
           });
  // The $250 on this page is written out by hand, not read from kVowelPrice, so a change to the
  // price in rules.h must be made in this text as well.
  ShowPage(con, 5,
           {
               "     You may buy a vowel during your turn for a flat $250, however many",
               "times it appears in the puzzle, even if it does not appear at all.  If you",
               "have less than $250 in the current round you cannot buy one: there is no",
               "credit.  A vowel that is not in the puzzle passes play to the next",
               "contestant.",
               "     A game has five rounds, and the wheel's values grow in the later",
               "rounds.  In rounds 1 and 2 the wheel has a wedge marked FREE.  Landing on it",
               "gives you a FREE SPIN marker, which keeps the wheel in your hands after a",
               "miss or a LOSE TURN: you will be asked whether you want to use it.  Beware",
               "of BANKRUPT!  Landing there costs you all the money you have won in the",
               "round; what you banked in earlier rounds stays safe, and so do your",
               " FREE SPIN markers.",
               "     Rounds 3, 4 and 5 have two BANKRUPT wedges on the wheel and no FREE",
               "SPIN.",
               "",
               "Press any key to continue...",
           });
  // The $200 and the 15 seconds are written out by hand, not read from kMinimumWin and
  // kTurnLimitSeconds, so a change to either rule must be made in this text too.
  ShowPage(con, 5,
           {
               "     You may try to solve the puzzle with [F3] at any time of your turn.",
               "Type your guess exactly as the puzzle reads and press Enter.  The board",
               "shows a blank after every letter and wide gaps between the words, for",
               "clarity; type your guess with a single blank between words.  A wrong guess",
               "passes the wheel to the next player.  A right guess wins the round: you",
               "bank your winnings, at least $200, and every player's score starts from",
               "zero in the next round.  The player with the highest total after five",
               "rounds wins the game.",
               "     [F4] switches the sound off and on.  Its line on the screen names what",
               "the next press will do: Sound On while the sound is off, Sound Off while",
               "it is on.",
               "     A turn is limited to 15 seconds, so think fast!",
               "     [F5] shows the subtotals: each player's total for the game so far",
               "appears in the player's box for 3 seconds, then the scores of the round",
               "come back.",
               "",
               "Have Fun!!",
               "",
               "Press any key to start the game...",
           });
  // The screen is left blank when the function returns: the caller's next question draws the title
  // screen again from a cleared screen.
  con.Cls();
}

}  // namespace spin
