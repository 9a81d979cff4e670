// Graphics primitives on the 640 x 480 indexed framebuffer, the palette and
// the drawing-string interpreter. (First cut: declarations to be filled in.)
#pragma once

#include <array>
#include <string_view>

#include "platform/machine.h"

namespace spin {

class Graphics {
 public:
  explicit Graphics(Screen& screen) : s_(screen) {}

  void Pset(int x, int y);             // in the foreground colour
  void Pset(int x, int y, int color);
  void Line(int x1, int y1, int x2, int y2, int color);
  void Box(int x1, int y1, int x2, int y2, int color);
  void FilledBox(int x1, int y1, int x2, int y2, int color);
  void Circle(int cx, int cy, int radius, int color);
  void Paint(int x, int y, int paint, int border);
  void Draw(std::string_view commands);
  void ApplyPalette(const std::array<PackedColor, 16>& colors);
  void ResetPalette();

 private:
  Screen& s_;
};

}  // namespace spin
