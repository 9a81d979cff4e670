// Where the 640 x 480 picture goes in an area of pixels (a window, a
// fullscreen desktop, a page's view), and the size a window opens at: one
// rule for every frontend that shows the picture.
#pragma once

#include "machine/render.h"

namespace spin {

// A rectangle of pixels: its left, top, width and height.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// Where the picture goes in a drawable area of the given size, centred: the
// largest 4:3 picture the area holds (a fullscreen desktop, a resized
// window), or a whole multiple of 640 x 480 that comes within a sixteenth of
// it, whose pixels are then exact copies.
using Viewport = PixelRect;
Viewport FitScreen(int areaWidth, int areaHeight);

// The size a window opens at on a desktop area of the given size. A scale
// asked for (1-16) is that whole multiple of 640 x 480 when it fits.
// Without one (0), or when it does not fit (`clamped` tells), the largest
// 4:3 size that fits, or a whole multiple that comes within a sixteenth of
// it (as FitScreen would show it), never below 320 x 240.
struct WindowSize {
  int w = 0, h = 0;
  bool operator==(const WindowSize&) const = default;
};
WindowSize OpeningSize(int requested, int desktopWidth, int desktopHeight, bool* clamped);

// The area's pixels that show `area` of a picture `imageHeight` rows high
// in `viewport` (with a pixel to spare on every side for the blended ones).
PixelRect WindowRegion(const PixelArea& area, const Viewport& viewport, int imageHeight);

}  // namespace spin
