// Points, lines, boxes, circles, the flood fill and the palette.
#include "machine/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace spin {

namespace {
bool ValidColor(int color) { return color >= 0 && color <= 15; }
}  // namespace

void Graphics::Pset(int x, int y) { Pset(x, y, s_.fg); }

void Graphics::Pset(int x, int y, int color) {
  if (!Ready() || !ValidColor(color)) return;
  Plot(x, y, static_cast<uint8_t>(color));
  PenTo(x, y);
  Touch();
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2, uint8_t color) {
  // Bresenham: an 8-connected run of pixels from the first end to the second.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, color);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Graphics::Line(int x1, int y1, int x2, int y2, int color) {
  if (!Ready() || !ValidColor(color)) return;
  DrawLine(x1, y1, x2, y2, static_cast<uint8_t>(color));
  PenTo(x2, y2);
  Touch();
}

void Graphics::Box(int x1, int y1, int x2, int y2, int color) {
  if (!Ready() || !ValidColor(color)) return;
  const auto c = static_cast<uint8_t>(color);
  DrawLine(x1, y1, x2, y1, c);
  DrawLine(x2, y1, x2, y2, c);
  DrawLine(x2, y2, x1, y2, c);
  DrawLine(x1, y2, x1, y1, c);
  PenTo(x2, y2);
  Touch();
}

void Graphics::FilledBox(int x1, int y1, int x2, int y2, int color) {
  if (!Ready() || !ValidColor(color)) return;
  PenTo(x2, y2);
  // Rectangles may reach past the screen (the table to x = 640): clip them.
  const int left = std::max(std::min(x1, x2), 0),
            right = std::min(std::max(x1, x2), kPixelWidth - 1);
  const int top = std::max(std::min(y1, y2), 0),
            bottom = std::min(std::max(y1, y2), kPixelHeight - 1);
  for (int y = top; y <= bottom && left <= right; ++y)
    PaintRun(left, y, right - left + 1, static_cast<uint8_t>(color));
  Touch();
}

void Graphics::Circle(int cx, int cy, int radius, int color) {
  if (!Ready() || !ValidColor(color) || radius < 0) return;
  if (radius == 0) {
    Plot(cx, cy, static_cast<uint8_t>(color));
    PenTo(cx, cy);
    Touch();
    return;
  }
  // The pixels whose distance from the centre lies in [r - 1/2, r + 1/2):
  // a round outline that no 4-connected fill can cross (one step changes the
  // distance by at most 1), and circles of consecutive radii meet without
  // gaps, so the wheel's rim shows as solid rings. In units of 1/4 pixel²:
  // (2r - 1)² <= 4(dx² + dy²) < (2r + 1)².
  const auto c = static_cast<uint8_t>(color);
  const int64_t r = radius;
  const int64_t inner = (2 * r - 1) * (2 * r - 1), outer = (2 * r + 1) * (2 * r + 1);
  for (int64_t dy = -r; dy <= r; ++dy) {
    // The widest dx still inside the outer bound, then the narrowest dx on
    // the ring; the ring row is the two runs dx in [lo, hi] and [-hi, -lo].
    int64_t hi = static_cast<int64_t>(std::sqrt(static_cast<double>(r * r + r - dy * dy)));
    while (4 * ((hi + 1) * (hi + 1) + dy * dy) < outer) ++hi;
    while (hi >= 0 && 4 * (hi * hi + dy * dy) >= outer) --hi;
    if (hi < 0) continue;
    int64_t lo = 0;
    if (4 * dy * dy < inner) {
      lo = static_cast<int64_t>(std::sqrt(std::max(0.0, static_cast<double>(r * r - r - dy * dy))));
      while (lo > 0 && 4 * ((lo - 1) * (lo - 1) + dy * dy) >= inner) --lo;
      while (4 * (lo * lo + dy * dy) < inner) ++lo;
    }
    const int y = static_cast<int>(cy + dy);
    for (int64_t dx = lo; dx <= hi; ++dx) {
      Plot(static_cast<int>(cx + dx), y, c);
      Plot(static_cast<int>(cx - dx), y, c);
    }
  }
  PenTo(cx, cy);
  Touch();
}

void Graphics::Paint(int x, int y, int paint, int border) {
  if (!Ready() || !ValidColor(paint) || !ValidColor(border)) return;
  PenTo(x, y);
  Fill(x, y, static_cast<uint8_t>(paint), static_cast<uint8_t>(border));
  Touch();
}

void Graphics::Fill(int x, int y, uint8_t paint, uint8_t border) {
  if (x < 0 || x >= kPixelWidth || y < 0 || y >= kPixelHeight) return;
  // A scanline fill with its own visited mask: pixels already of the paint
  // colour inside the region do not stop it, only the border colour and the
  // screen edges do.
  visited_.assign(static_cast<size_t>(kPixelWidth) * kPixelHeight, 0);
  auto open = [&](int px, int py) {
    const size_t i = static_cast<size_t>(py) * kPixelWidth + px;
    return !visited_[i] && s_.pixels[i] != border;
  };
  seeds_.clear();
  seeds_.emplace_back(x, y);
  while (!seeds_.empty()) {
    auto [sx, sy] = seeds_.back();
    seeds_.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    while (right < kPixelWidth - 1 && open(right + 1, sy)) ++right;
    const size_t row = static_cast<size_t>(sy) * kPixelWidth;
    std::fill(visited_.begin() + row + left, visited_.begin() + row + right + 1, uint8_t{1});
    PaintRun(left, sy, right - left + 1, paint);
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= kPixelHeight) continue;
      bool inRun = false;
      for (int nx = left; nx <= right; ++nx) {
        const bool o = open(nx, ny);
        if (o && !inRun) seeds_.emplace_back(nx, ny);
        inRun = o;
      }
    }
  }
}

void Graphics::ApplyPalette(const std::array<PackedColor, 16>& colors) {
  changed_ |= s_.palette.colors != colors;
  s_.palette.colors = colors;
  Touch();
}

void Graphics::ResetPalette() { ApplyPalette(Palette::Standard().colors); }

void Graphics::SetDrawVariable(std::string name, int value) { variables_[std::move(name)] = value; }

}  // namespace spin
