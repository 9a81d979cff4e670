// Graphics primitives on the 640 x 480 indexed framebuffer, the palette and
// the drawing-string interpreter (drawing_string.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace spin {

class Graphics {
 public:
  explicit Graphics(Screen& screen) : s_(screen) {}

  // Points outside the screen are clipped, never refused; a colour outside
  // 0-15 is a program error and the operation does nothing. Every operation
  // but the fill leaves the pen at the last point it names.
  void Pset(int x, int y);  // in the foreground colour
  void Pset(int x, int y, int color);
  void Line(int x1, int y1, int x2, int y2, int color);
  void Box(int x1, int y1, int x2, int y2, int color);
  void FilledBox(int x1, int y1, int x2, int y2, int color);
  // A round outline of the pixels whose distance from the centre rounds to
  // `radius`; the centre becomes the pen.
  void Circle(int cx, int cy, int radius, int color);
  // Paints every pixel 4-connected to the seed through pixels not of the
  // border colour; nothing when the seed has the border colour.
  void Paint(int x, int y, int paint, int border);

  // Runs a drawing string. Returns false for a malformed string or a value
  // out of range (a program error): the commands before the fault have run,
  // the rest is skipped.
  bool Draw(std::string_view commands);
  // The integer variable that "=name;" refers to in a drawing string.
  void SetDrawVariable(std::string name, int value);

  void ApplyPalette(const std::array<PackedColor, 16>& colors);
  void ResetPalette();

  // The pen in whole pixels (the pixel that holds it).
  int PenX() const { return static_cast<int>(penX_ >> kPenShift); }
  int PenY() const { return static_cast<int>(penY_ >> kPenShift); }
  int TurnAngle() const { return angle_; }
  int DrawColor() const { return s_.drawColor; }

 private:
  // The pen keeps 1/256 pixel, so chains of rotated moves do not drift.
  static constexpr int kPenShift = 8;
  static constexpr int64_t kPenOne = int64_t{1} << kPenShift;

  bool Ready() const { return s_.mode == ScreenMode::Graphics && !s_.pixels.empty(); }
  void Plot(int x, int y, uint8_t color) {
    if (x < 0 || x >= kPixelWidth || y < 0 || y >= kPixelHeight) return;
    uint8_t& pixel = s_.Pixel(x, y);
    changed_ |= pixel != color;
    pixel = color;
    s_.marks.Mark(x, y, x + 1, y + 1);
  }
  // Sets `count` pixels from (x, y) on, a run of one row.
  void PaintRun(int x, int y, int count, uint8_t color) {
    uint8_t* first = &s_.Pixel(x, y);
    changed_ =
        changed_ || std::any_of(first, first + count, [color](uint8_t p) { return p != color; });
    std::fill(first, first + count, color);
    s_.marks.Mark(x, y, x + count, y + 1);
  }
  void PenTo(int x, int y) {
    penX_ = int64_t{x} * kPenOne + kPenOne / 2;
    penY_ = int64_t{y} * kPenOne + kPenOne / 2;
  }
  void DrawLine(int x1, int y1, int x2, int y2, uint8_t color);
  void Fill(int x, int y, uint8_t paint, uint8_t border);
  // Ends an operation: the screen counts as changed if a pixel did.
  void Touch() {
    if (changed_) ++s_.version;
    changed_ = false;
  }

  Screen& s_;
  int64_t penX_ = kPixelWidth / 2 * kPenOne + kPenOne / 2;
  int64_t penY_ = kPixelHeight / 2 * kPenOne + kPenOne / 2;
  int angle_ = 0;         // turn angle of drawing strings, 0-359, counterclockwise
  bool changed_ = false;  // a pixel changed in the operation under way
  std::map<std::string, int, std::less<>> variables_;
  std::vector<uint8_t> visited_;  // the flood fill's scratch mask
  std::vector<std::pair<int, int>> seeds_;
};

}  // namespace spin
