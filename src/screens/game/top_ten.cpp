// RecordChampion and ShowTopTen: a blue panel with a drop shadow on a yellow
// ground, five bright blue discs under the title, the list in white.
#include "screens/game/top_ten.h"

#include "data/champions.h"
#include "program/program.h"
#include "screens/game/rules.h"
#include "screens/game/wheel.h"

namespace spin {

namespace {

void DrawTopTenScreen(Program& p) {
  Graphics& g = p.gfx;
  Console& con = p.con;
  g.FilledBox(0, 0, 639, 400, 3);
  g.FilledBox(20, 20, 619, 360, 4);
  g.FilledBox(25, 360, 624, 365, 1);  // the shadow, along the bottom
  g.FilledBox(619, 25, 624, 365, 1);  // and the right
  for (int i = 1; i <= 5; ++i) {
    // After the circle the pen stands at its centre: the fill makes it a disc.
    g.Circle(35 * i + 210, 72, 30, 9);
    g.Draw("P9,9");
  }
  con.Color(14);
  con.PrintAt(5, 33, "TOP TEN WHEELERS");
  con.PrintAt(8, 13, "No." + std::string(15, ' ') + "NAME" + std::string(20, ' ') + "SCORE");
  for (int i = 1; i <= 10; ++i) {
    con.PrintAt(i + 10, 12, "   ");
    const std::string number = DecimalText(long{i});  // its last digit at column 14
    con.PrintAt(i + 10, 15 - static_cast<int>(number.size()), number);
  }
}

void ShowTopTen(Program& p, const ChampionList& list) {
  for (int i = 1; i <= 10; ++i) {
    const ChampionRecord& r = list[i - 1];
    p.con.PrintAt(i + 10, 25, std::string_view(r.name.data(), r.name.size()));
    p.con.PrintAt(i + 10, 55, std::string_view(r.score.data(), r.score.size()));
  }
}

}  // namespace

void RecordChampion(Program& p) {
  const Player& winner = p.game.players[p.game.winner];
  ApplyPaletteFrame(p, 1);
  p.con.Cls();
  const EnteredChampion entered =
      EnterChampion(p.ChampionsPath(),
                    ChampionRecord::FromTexts(winner.name, ChampionScoreText(winner.gameTotal)));
  DrawTopTenScreen(p);
  ShowTopTen(p, entered.list);
  if (entered.notKept) {
    // Centred, on as many rows as it needs, broken between words.
    int row = 27;
    for (const std::string& line : WrapWords(
             "The top ten could not be saved: " + FileErrorText(*entered.notKept) + ".", 80, 80))
      p.con.PrintAt(row++, 41 - static_cast<int>(line.size() + 1) / 2, line);
  }
}

}  // namespace spin
