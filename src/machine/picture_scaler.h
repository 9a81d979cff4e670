// The picture scaled into a frontend's pixels: whole multiples of 640 x 480
// copied, other sizes enlarged by a whole multiple and reduced smoothly.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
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
  // The same for a shown picture, from its colour indices: at a whole
  // multiple through a table of the window's pixel for each index, the copies
  // of a row copied; at other sizes through the blends kept for the viewport
  // (below), so that a palette step recolours what is already scaled.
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

  // At a blended size every viewport pixel takes up to four colour indices
  // by its shares: a blend. Each blend met gets a number, each viewport pixel
  // the number of its blend, and each number the target's pixel in the
  // palette drawn last. A palette step recomputes the pixels of the blends
  // that use a changed colour and looks the viewport's pixels up again; only
  // viewport pixels over indices that changed get their numbers again.
  struct Blend {
    std::array<uint8_t, 4> index{};  // upper row's first and second, lower row's
    uint16_t across = 256;           // the first column's share
    uint16_t down = 256;             // the upper row's share
    uint16_t colors = 0;             // a bit for each index used
  };
  // False when the picture has more blends than numbers (the caller then
  // draws from the RGB).
  bool DrawBlended(const ShownPicture& picture, const Viewport& v, const PixelTarget& target,
                   const PixelRect& region);
  // The blends' pixels brought to `palette` and the target's pixel format.
  void Recolor(const Palette& palette, const PixelTarget& target);
  // Numbers viewport pixels [x0, x1) x [y0, y1) (viewport coordinates) from
  // the indices kept. False when the numbers ran out.
  bool NumberPixels(int x0, int y0, int x1, int y1);
  // The number of the blend `key` packs (its four indices, 4 bits each, then
  // its across and down shares, 9 bits each), numbered now if it is new.
  // False when the numbers ran out.
  bool NumberOf(uint64_t key, uint16_t* number);
  // Every viewport pixel numbered afresh, from `indices`.
  bool NumberAll(const std::vector<uint8_t>& indices);
  uint32_t BlendPixel(const Blend& b) const;

  Viewport tapsView_;
  int tapsWidth_ = 0, tapsHeight_ = 0;
  std::vector<Tap> columns_, rows_;
  int acrossRow_[2] = {-1, -1};
  std::vector<uint16_t> across_[2];

  bool blendsKnown_ = false;  // the numbers below are for tapsView_
  bool blendsOverflow_ = false;
  std::vector<uint8_t> blendIndices_;  // the indices the numbers were taken from
  std::vector<uint16_t> blendOf_;      // each viewport pixel's, row by row
  std::vector<Blend> blends_;          // by number: the 16 plain colours first
  std::vector<uint32_t> blendPixels_;  // by number
  std::unordered_map<uint64_t, uint16_t> blendNumbers_;
  std::array<uint8_t, 48> levels_{};  // red, green, blue of each index, 8 bits
  Palette blendPalette_;
  PixelTarget blendFormat_;  // the format of blendPixels_ (its pixels unused)
  bool paletteKnown_ = false;
};

// Draws with a scaler of its own (its taps worked out for this drawing).
void ScaleInto(const RgbImage& image, const Viewport& viewport, const PixelTarget& target,
               const PixelRect& region);

}  // namespace spin
