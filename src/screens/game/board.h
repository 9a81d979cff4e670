// The places of a round on the game screen: the player boxes, the puzzle
// board, the letter panel, the message boxes and the countdown.
#pragma once

#include <string>

namespace spin {

struct Program;

// Player n's box (n = 1-3): name row 2 and free-spin row 4 from this column,
// 10 columns wide; the amount in row 3 one column further right.
constexpr int BoxColumn(int player) { return 22 * player - 8; }
constexpr int AmountColumn(int player) { return 22 * player - 7; }
inline constexpr int kNameRow = 2, kAmountRow = 3, kFreeSpinRow = 4;

inline constexpr int kHubRow = 14, kHubColumn = 36;
inline constexpr int kCountdownRow = 16, kCountdownColumn = 66;
inline constexpr int kMessageRow = 23, kRightMessageColumn = 51;
inline constexpr int kGuessRow = 24;
// How long a notice in a message box holds the game before it goes on.
inline constexpr double kNoticeSeconds = 1;
inline constexpr int kBoardRow = 26, kCategoryRow = 28, kPanelRow = 29;

// The column of the character at position p (1-based) of a puzzle text of
// length L: each character takes two columns, centred between columns 39
// and 40. A puzzle of 40 characters would start at column 0; it is laid out
// one column further right, from column 1 to 80.
int TileColumn(int position, int length);
// The letter panel: the consonants B-Z at columns 15, 17, ... 55, the vowels
// A, E, I, O, U at 62, 64, 66, 68, 70.
int PanelColumn(char letter);

enum class MessageBox { Left, Right };
// Paints the box over with the green of the table, removing what was
// printed there.
void ClearMessageBox(Program& program, MessageBox box);

// Shows player n's free spins in the free-spin row of the box: the last
// digit of the count (which becomes the player's marker) followed by
// "FREE SPIN", or ten blanks for none.
void ShowFreeSpins(Program& program, int player);

}  // namespace spin
