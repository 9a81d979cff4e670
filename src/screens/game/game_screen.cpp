// The game screen: the green table, three beams fanning out above the wheel,
// the wheel, the player boxes, the hub title, the legend and the version mark.
#include "screens/game/game_screen.h"

#include <string>

#include "program/program.h"
#include "program/version.h"
#include "screens/game/board.h"
#include "screens/game/wheel.h"

namespace spin {

namespace {

struct Stroke {
  int heading = 0;  // degrees, counterclockwise from straight up
  const char* move = "";
  bool fromCentre = false;  // a point at the centre first
};

struct Beam {
  int color;
  std::array<Stroke, 4> strokes;
  int strokeCount;
  int seedX, seedY;
};

// Drawn in this order: right, centre, left. Each fan is closed by a circle of
// radius 144 and filled from a seed between its outline and that circle.
// clang-format off
constexpr std::array<Beam, 3> kBeams = {{
    // colour  strokes: heading, moves, from the centre                          seed
    { 8, {{ {-60, "U275"}, {0, "U75"},  { 90, "U115"},  {-30, "U244", true} }}, 4, 500, 30},
    {13, {{ {-30, "U244"}, {90, "U244"}, {210, "U244"}, {} }},                  3, 320, 30},
    {11, {{ { 60, "U275"}, {0, "U75"},  {-90, "U124"},  { 30, "U244", true} }}, 4, 150, 30},
}};
// clang-format on

constexpr std::array<const char*, 6> kLegend = {
    " [F1]: Spin Wheel   ", " [F2]: Buy a Vowel  ", " [F3]: Guess Answer?",
    " [F4]: Toggle Sound ", " [F5]: SubTotals    ", " [F6]: Quit         ",
};

void DrawBeams(Program& p) {
  for (const Beam& beam : kBeams) {
    p.con.Color(beam.color);
    p.gfx.Pset(kWheelCentreX, kWheelCentreY);
    for (int i = 0; i < beam.strokeCount; ++i) {
      const Stroke& stroke = beam.strokes[i];
      if (stroke.fromCentre) p.gfx.Pset(kWheelCentreX, kWheelCentreY);
      p.gfx.Draw("TA" + std::to_string(stroke.heading) + stroke.move);
    }
    p.gfx.Circle(kWheelCentreX, kWheelCentreY, 144, beam.color);
    p.gfx.Paint(beam.seedX, beam.seedY, beam.color, beam.color);
  }
}

}  // namespace

void PrepareGameScreen(Program& p) {
  Console& con = p.con;
  LoadPaletteFrames(p);
  // An idle pause with the splash still up; no command key is live during the
  // set-up, so serving the key events cannot lead anywhere else.
  con.SleepUntil(con.Now() + kSettingUpPauseSeconds);
  (void)p.ServeEvents();
  con.SetScreenMode(ScreenMode::Graphics);
  con.Cls();
  ApplyPaletteFrame(p, 1);
  p.gfx.FilledBox(0, 0, 640, 366, 2);  // the table; its right edge lies past the screen
  DrawBeams(p);
  DrawWheel(p);
  con.Color(14);
  for (int n = 1; n <= 3; ++n)
    con.PrintAt(kNameRow, BoxColumn(n), " Player " + std::to_string(n) + " ");
  for (int n = 1; n <= 3; ++n) con.PrintAt(kAmountRow, BoxColumn(n), std::string(10, ' '));
  for (int n = 1; n <= 3; ++n) con.PrintAt(kAmountRow, AmountColumn(n), MoneyDollar8(0));
  con.PrintAt(14, 36, " SPINWORD ");
  for (int i = 0; i < static_cast<int>(kLegend.size()); ++i) con.PrintAt(12 + i, 2, kLegend[i]);
  con.PrintAt(29, 74, kVersionMark);
  ApplyPaletteFrame(p, 1);
}

}  // namespace spin
