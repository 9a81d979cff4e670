#include "screens/game/board.h"

#include <string_view>

#include "program/program.h"
#include "screens/game/rules.h"

namespace spin {

int TileColumn(int position, int length) {
  const int column = 38 - length + 2 * position;
  return length >= 40 ? column + 1 : column;
}

int PanelColumn(char letter) {
  if (size_t v = kVowels.find(letter); v != std::string_view::npos)
    return 62 + 2 * static_cast<int>(v);
  int consonantsBefore = 0;
  for (char c = 'A'; c < letter; ++c)
    if (kVowels.find(c) == std::string_view::npos) ++consonantsBefore;
  return 15 + 2 * consonantsBefore;
}

void ClearMessageBox(Program& p, MessageBox box) {
  // The pen goes to the box's lower left corner (plotting it in the current
  // colour); the outline covers that pixel.
  p.gfx.Pset(box == MessageBox::Left ? 0 : 400, 366);
  p.gfx.Draw("A0C2U20R248D20L248BE7P2,2");
}

void ShowFreeSpins(Program& p, int player) {
  Player& pl = p.game.players[player];
  if (pl.freeSpinCount == 0) {
    p.con.PrintAt(kFreeSpinRow, BoxColumn(player), std::string(10, ' '));
    return;  // the marker stays as it was
  }
  const std::string digits = DecimalText(long{pl.freeSpinCount});
  pl.freeSpinMarker = digits.substr(digits.size() - 1);
  p.con.PrintAt(kFreeSpinRow, BoxColumn(player), pl.freeSpinMarker + "FREE SPIN");
}

}  // namespace spin
