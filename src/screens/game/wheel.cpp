// Drawing the wheel, the flourish and the spin.
#include "screens/game/wheel.h"

#include <cmath>

#include "program/program.h"
#include "screens/game/board.h"
#include "screens/game/wheel_table.h"

namespace spin {

void LoadPaletteFrames(Program& p) {
  for (int f = 1; f <= kPaletteFrames; ++f) p.wheel.frames[f - 1] = PackedPaletteFrame(f);
}

void ApplyPaletteFrame(Program& p, int frame) { p.gfx.ApplyPalette(p.wheel.frames.at(frame - 1)); }

void DrawWheel(Program& p) {
  Graphics& g = p.gfx;
  constexpr int cx = kWheelCentreX, cy = kWheelCentreY;
  // Order matters: each fill is bounded by the circles drawn just before it.
  g.Circle(cx, cy, 140, 3);
  g.Paint(cx, cy, 1, 3);  // blacks out the disc and the beam strokes across it
  g.Circle(cx, cy, 140, 2);
  g.Circle(cx, cy, 56, 2);
  g.Circle(cx, cy, 142, 1);
  g.Circle(cx, cy, 143, 3);
  g.Circle(cx, cy, 144, 1);
  g.Circle(cx, cy, 55, 2);
  g.Paint(cx, cy, 2, 2);  // the green hub
  g.Circle(cx, cy, 55, 0);
  g.Circle(cx, cy, 53, 0);
  // Spokes every 15 degrees from radius 56 to 141; the first and the last
  // coincide.
  for (int a = 0; a <= 360; a += 15) {
    g.Pset(cx, cy);
    g.Draw("C2");
    g.Draw("TA" + std::to_string(a) + "BR56NR85");
  }
  // The wedges, colours 3 to 7 over and over counterclockwise from the top;
  // 24 is not a multiple of 5, so the last (6) meets the first (3).
  for (int k = 0; k < kWedges; ++k) {
    g.Pset(cx, cy);
    g.Draw("TA" + std::to_string(7 + 15 * k) + "BU65");
    g.Draw("P" + std::to_string(3 + k % 5) + ",2");
  }
}

void Click(Program& p) {
  if (p.game.SoundOn()) p.sound.Click();
}

void GameStartFlourish(Program& p) {
  Console& con = p.con;
  const double start = con.Now();
  int step = 0;
  for (int turn = 0; turn < 6; ++turn) {
    for (int frame : {2, 3, 4, 5, 1}) {
      con.SleepUntil(start + step++ * kWheelStepSeconds);
      ApplyPaletteFrame(p, frame);
      Click(p);
      con.Present();  // each frame at its step, even when the schedule runs late
    }
  }
  con.SleepUntil(start + step * kWheelStepSeconds);
}

int SpinStepCount(float r) {
  // Round half to even: 18 and 30 come half as often as the values between.
  const double x = 12.0 * r;
  double n = std::floor(x);
  const double fraction = x - n;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(n, 2.0) != 0)) n += 1;
  return static_cast<int>(n) + 18;
}

std::string HubText(int32_t value) {
  if (value == kFreeSpin) return " FREE SPIN";
  if (value > kFreeSpin) return MoneyHub10(static_cast<float>(value));
  if (value == kLoseTurn) return " LOSE TURN";
  return " BANKRUPT ";
}

int16_t SpinWheel(Program& p) {
  p.con.Randomize(p.con.Timer());
  return SpinWheel(p, SpinStepCount(p.con.Rnd()));
}

int16_t SpinWheel(Program& p, int steps) {
  Console& con = p.con;
  const int first = p.wheel.position, last = first + steps;
  const double start = con.Now();
  int32_t value = 0;
  for (int s = first; s <= last; ++s) {
    // Steps on a fixed schedule from the start, so that the spin never drifts.
    con.SleepUntil(start + (s - first) * kWheelStepSeconds);
    ApplyPaletteFrame(p, s % kPaletteFrames + 1);
    value = WheelValue(p.game.roundNumber, s % kWedges + 1);
    p.game.landedValue = static_cast<int16_t>(value);
    con.Locate(kHubRow, kHubColumn);
    Click(p);
    con.Print(HubText(value));
    // The position moves on at each BANKRUPT, LOSE TURN or FREE SPIN passed;
    // the bounds of this spin stay as they are.
    if (value <= kFreeSpin) p.wheel.position = (steps + p.wheel.position) % 12;
    con.Present();
  }
  con.SleepUntil(start + (last - first + 1) * kWheelStepSeconds);
  return static_cast<int16_t>(value);
}

}  // namespace spin
