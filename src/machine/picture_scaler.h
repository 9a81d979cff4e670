// The picture scaled into a frontend's pixels: whole multiples of 640 x 480
// copied, other sizes enlarged by a whole multiple and reduced smoothly.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/picture_fit.h"
#include "machine/render.h"

namespace spin {

// Pixels to draw into: 32 bits each with 8-bit channels, rows `pitch` bytes
// apart. A pixel is its red, green and blue shifted to their places, with
// the bits of `alpha` always set.
struct PixelTarget {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;
  uint32_t redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t alpha = 0;
};

// Puts the 640 x 480 (or 640 x 400) picture into a target's pixels. Enlarged, each target pixel
// takes the image pixels under it by the share of its area each covers, as if
// the image were enlarged by a whole multiple and then reduced smoothly:
// whole multiples stay exact copies, other sizes stay sharp with at most one
// blended pixel at the edge between two image pixels, and the 400 rows of the
// text mode stretched to 4:3 stay even. Shrunk, each target pixel takes the
// image pixel under its centre.
//
// What each target pixel takes (its taps) is worked out once for a window
// size and kept; each image row is spread across once and copied to the
// target rows that take it alone.
class PictureScaler {
 public:
  // Draws the part of `image` that falls inside `region` into `viewport` of
  // `target`.
  void Draw(const RgbImage& image, const Viewport& viewport, const PixelTarget& target,
            const PixelRect& region);
  // The same for a shown picture: at a whole multiple straight from its
  // colour indices through a table of the window's pixel for each, the
  // copies of a row copied; at other sizes from its RGB.
  void Draw(const ShownPicture& picture, const Viewport& viewport, const PixelTarget& target,
            const PixelRect& region);

 private:
  // What one target pixel takes from the image along one axis: the image
  // pixel `first` for `share` 256ths of it and `second` for the rest.
  struct Tap {
    int first = 0, second = 0;
    int share = 256;
  };
  static std::vector<Tap> Taps(int viewSize, int imageSize);
  // The taps of every target column and row of `viewport` over an image of
  // the given size.
  void Prepare(const Viewport& viewport, int imageWidth, int imageHeight);
  // Image row `row` spread across target columns [x0, x0 + n): for each of
  // red, green and blue in turn, n sums in 256ths. Keeps the last two rows
  // spread for this drawing, and `keep` among them.
  const uint16_t* Across(const RgbImage& image, int row, int x0, int n, int keep);

  Viewport tapsView_;
  int tapsWidth_ = 0, tapsHeight_ = 0;
  std::vector<Tap> columns_, rows_;
  int acrossRow_[2] = {-1, -1};
  std::vector<uint16_t> across_[2];
};

// Draws with a scaler of its own (its taps worked out for this drawing).
void ScaleInto(const RgbImage& image, const Viewport& viewport, const PixelTarget& target,
               const PixelRect& region);

}  // namespace spin
