#include "machine/picture_fit.h"

#include <algorithm>

namespace spin {

Viewport FitScreen(int areaWidth, int areaHeight) {
  Viewport v;
  if (areaWidth * 3 <= areaHeight * 4) {
    v.w = areaWidth;
    v.h = areaWidth * 3 / 4;
  } else {
    v.h = areaHeight;
    v.w = areaHeight * 4 / 3;
  }
  // A whole multiple nearly as large is worth its thin bars: every pixel exact.
  const int scale = std::min(areaWidth / kPixelWidth, areaHeight / kPixelHeight);
  if (scale >= 1 && kPixelHeight * scale * 16 >= v.h * 15) {
    v.w = kPixelWidth * scale;
    v.h = kPixelHeight * scale;
  }
  v.x = (areaWidth - v.w) / 2;
  v.y = (areaHeight - v.h) / 2;
  return v;
}

WindowSize OpeningSize(int requested, int desktopWidth, int desktopHeight, bool* clamped) {
  const int fits = std::max(1, std::min(desktopWidth / kPixelWidth, desktopHeight / kPixelHeight));
  *clamped = requested > fits;
  if (requested > 0 && !*clamped)
    return WindowSize{kPixelWidth * requested, kPixelHeight * requested};
  // A scale larger than the desktop gives way to the size a window opens at
  // without one: never smaller than the largest whole multiple that fits.
  const Viewport v =
      FitScreen(std::max(desktopWidth, kPixelWidth / 2), std::max(desktopHeight, kPixelHeight / 2));
  return WindowSize{v.w, v.h};
}

PixelRect WindowRegion(const PixelArea& area, const Viewport& v, int imageHeight) {
  const int x0 = v.x + area.x0 * v.w / kPixelWidth - 1;
  const int x1 = v.x + (area.x1 * v.w + kPixelWidth - 1) / kPixelWidth + 1;
  const int y0 = v.y + area.y0 * v.h / imageHeight - 1;
  const int y1 = v.y + (area.y1 * v.h + imageHeight - 1) / imageHeight + 1;
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace spin
