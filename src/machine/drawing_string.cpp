// The drawing-string interpreter: turtle graphics from the pen, with a turn
// angle and a drawing colour that last from one string to the next.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "machine/command_string.h"
#include "machine/graphics.h"

namespace spin {

namespace {

// Pen positions stay within what the language can name.
constexpr int64_t kPenLimit = 65536;

// A turn as its cosine and sine, applied to each move's direction.
struct Rotation {
  double cos = 1, sin = 0;
};

// Degrees to a Rotation; the angle is 0 to 359 as Draw keeps it.
Rotation RotationOf(int degrees) {
  // Exact for the right angles, so "A1" moves land on whole pixels.
  switch (degrees) {
    case 0: return {1, 0};
    case 90: return {0, 1};
    case 180: return {-1, 0};
    case 270: return {0, -1};
  }
  const double a = degrees * std::numbers::pi / 180.0;
  return {std::cos(a), std::sin(a)};
}

}  // namespace

// Reads the string command by command, moving the pen in fixed point and drawing lines between
// whole-pixel positions. The colour and angle it sets outlast the string.
bool Graphics::Draw(std::string_view commands) {
  // Nothing is read or drawn, and the string fails.
  if (!Ready()) return false;
  CommandReader in(commands);
  bool blank = false, back = false;  // the B and N prefixes, for the next move
  // A number as digits, or as "=name;" looked up among the variables; an unknown or empty name
  // gives nothing.
  auto number = [&]() -> std::optional<long> {
    if (in.Accept('=')) {
      auto name = in.Name();
      if (!name) return std::nullopt;
      auto it = variables_.find(*name);
      if (it == variables_.end()) return std::nullopt;
      return it->second;
    }
    return in.Integer();
  };
  // A missing number counts as out of range, so it fails the command.
  auto inRange = [](std::optional<long> n, long lo, long hi) { return n && *n >= lo && *n <= hi; };

  bool ok = true;
  // The first bad command ends the string; what earlier commands drew stays.
  while (ok && !in.AtEnd()) {
    const char c = in.Next();
    switch (c) {
      case 'B': blank = true; break;
      case 'N': back = true; break;
      case 'U':
      case 'D':
      case 'L':
      case 'R':
      case 'E':
      case 'F':
      case 'G':
      case 'H': {
        // A move with no number goes one step.
        long n = 1;
        if (in.NumberAhead()) {
          auto v = number();
          if (!inRange(v, -32768, 32767)) {
            ok = false;
            break;
          }
          n = *v;
        }
        int ux = 0, uy = 0;
        switch (c) {
          case 'U': uy = -1; break;
          case 'D': uy = 1; break;
          case 'L': ux = -1; break;
          case 'R': ux = 1; break;
          case 'E': ux = 1, uy = -1; break;
          case 'F': ux = 1, uy = 1; break;
          case 'G': ux = -1, uy = 1; break;
          case 'H': ux = -1, uy = -1; break;
        }
        const double dx = static_cast<double>(ux * n), dy = static_cast<double>(uy * n);
        const Rotation r = RotationOf(angle_);
        // The direction turned by the angle. With "A1" (90 degrees), "R5" gives dx 5, dy 0, so toX
        // stays and toY falls by 5 * kPenOne: the pen goes up.
        const int64_t toX = penX_ + std::llround((dx * r.cos + dy * r.sin) * kPenOne);
        const int64_t toY = penY_ + std::llround((-dx * r.sin + dy * r.cos) * kPenOne);
        // A move past the limit leaves the pen where it was and fails the string.
        if (std::abs(toX >> kPenShift) > kPenLimit || std::abs(toY >> kPenShift) > kPenLimit) {
          ok = false;
          break;
        }
        // After B the pen moves without drawing.
        if (!blank) {
          DrawLine(PenX(), PenY(), static_cast<int>(toX >> kPenShift),
                   static_cast<int>(toY >> kPenShift), static_cast<uint8_t>(DrawColor()));
        }
        // After N the line is drawn but the pen stays put.
        if (!back) {
          penX_ = toX;
          penY_ = toY;
        }
        // Prefixes last for one move only; given before other commands they wait for the next
        // move.
        blank = back = false;
        break;
      }
      case 'C': {
        auto v = number();
        if (!inRange(v, 0, 15)) {
          ok = false;
          break;
        }
        s_.drawColor = static_cast<uint8_t>(*v);
        break;
      }
      case 'A': {
        auto v = number();
        if (!inRange(v, 0, 3)) {
          ok = false;
          break;
        }
        // Replaces any angle set by TA.
        angle_ = static_cast<int>(*v) * 90;
        break;
      }
      case 'T': {
        if (!in.Accept('A')) {
          ok = false;
          break;
        }
        auto v = number();
        if (!inRange(v, -360, 360)) {
          ok = false;
          break;
        }
        // -90 gives 270; 360 gives 0.
        angle_ = static_cast<int>((*v + 360) % 360);  // a negative angle counts as n + 360
        break;
      }
      case 'P': {
        auto paint = number();
        // Needs both colours, "P paint,border"; the fill starts at the pen's whole-pixel position.
        if (!inRange(paint, 0, 15) || !in.Accept(',')) {
          ok = false;
          break;
        }
        auto border = number();
        if (!inRange(border, 0, 15)) {
          ok = false;
          break;
        }
        Fill(PenX(), PenY(), static_cast<uint8_t>(*paint), static_cast<uint8_t>(*border));
        break;
      }
      default: ok = false; break;  // M, S, X and anything else: not part of the language here
    }
  }
  // Runs on failure too, since moves before the bad command may have drawn.
  Touch();
  return ok;
}

}  // namespace spin
