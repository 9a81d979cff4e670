/*
 * Scales a 640 x 480 picture into a 32-bit target buffer. Taps works out, for each target column
 * and row, the one or two image pixels it takes and the first one's share in 256ths, and Prepare
 * keeps these until the viewport or image size changes. An RGB image is summed across within each
 * image row, two rows kept at a time, then blended down. An indexed picture at an exact whole
 * multiple is copied from a palette table. Otherwise it is drawn from numbered blends, one cached
 * colour per distinct four-index-and-shares combination, renumbered only where indices changed.
 * When blends cannot be numbered it falls back to the RGB path.
 */
#include "machine/picture_scaler.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "machine/vector_loop.h"

namespace spin {

namespace {

// A target's pixel from its channels, its format's fields taken once (kept
// apart from the pixels being written, so loops need not read them again).
struct Packer {
  // The shifts place each 8-bit channel; alpha is ORed into every pixel unchanged.
  uint32_t rShift, gShift, bShift, alpha;
  explicit Packer(const PixelTarget& t)
      : rShift(t.redShift), gShift(t.greenShift), bShift(t.blueShift), alpha(t.alpha) {}
  // The fields are ORed, so a channel wider than 8 bits or overlapping shifts would mix channels.
  uint32_t operator()(uint32_t r, uint32_t g, uint32_t b) const {
    return r << rShift | g << gShift | b << bShift | alpha;
  }
};

// Pitch is in bytes, so the offset is taken on the byte pointer before the cast; size_t keeps
// large offsets from overflowing int.
uint32_t* TargetRow(const PixelTarget& target, int y) {
  return reinterpret_cast<uint32_t*>(target.pixels + static_cast<size_t>(y) * target.pitch);
}

// The target pixels [x0, x1) x [y0, y1) of `region` that lie in the viewport
// and the target.
struct Clip {
  int x0, x1, y0, y1;
  // The intersection of region, viewport and target bounds; any of the three can leave it empty.
  Clip(const Viewport& v, const PixelTarget& target, const PixelRect& region)
      : x0(std::max({region.x, v.x, 0})),
        x1(std::min({region.x + region.w, v.x + v.w, target.width})),
        y0(std::max({region.y, v.y, 0})),
        y1(std::min({region.y + region.h, v.y + v.h, target.height})) {}
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// A target row that takes one image row alone, from its sums across.
SPIN_VECTOR_LOOP void PackRow(const uint16_t* sums, int n, Packer pack, uint32_t* out) {
  // The sums are three planes of n each, red then green then blue, as Across writes them.
  const uint16_t *red = sums, *green = sums + n, *blue = sums + 2 * n;
  // Each sum is a channel level times 256 (the shares add to 256), so adding 128 and shifting by 8
  // rounds to nearest: 200 * 256 gives 200.
  for (int i = 0; i < n; ++i)
    out[i] = pack((red[i] + 128u) >> 8, (green[i] + 128u) >> 8, (blue[i] + 128u) >> 8);
}

// A target row across two image rows, `down0` 256ths from the upper.
SPIN_VECTOR_LOOP void BlendRows(const uint16_t* upper, const uint16_t* lower, int n, uint32_t down0,
                                Packer pack, uint32_t* out) {
  // down0 weighs the upper row and down1 the lower; they add to 256.
  const uint32_t down1 = 256u - down0;
  for (int i = 0; i < n; ++i) {
    auto channel = [&](int k) {
      // Across sums in 256ths times down weights in 256ths give 65536ths, rounded once here; at
      // most 255 * 256 * 256, well within 32 bits.
      return (upper[k * n + i] * down0 + lower[k * n + i] * down1 + 32768u) >> 16;
    };
    out[i] = pack(channel(0), channel(1), channel(2));
  }
}

}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::Taps(int viewSize, int imageSize) {
  std::vector<Tap> taps(static_cast<size_t>(viewSize));
  const int64_t size = imageSize;
  for (int t = 0; t < viewSize; ++t) {
    // The target pixel covers image pixels [a, b), in units of 1/viewSize of one.
    const int64_t a = static_cast<int64_t>(t) * size;
    const int64_t b = a + size;
    Tap& tap = taps[t];
    // The image pixels that hold the span's first and last unit; they differ when the span crosses
    // a pixel boundary.
    int64_t first = a / viewSize;
    int64_t second = (b - 1) / viewSize;
    if (second != first) {
      if (size >= viewSize) {
        // For view 320 and image 640, t = 1 spans [640, 1280), so the pixel under the centre is
        // 960 / 320 = 3.
        first = second = (a + b) / 2 / viewSize;  // shrunk: the pixel under the centre
      } else {
        // The share is the part of the span before the boundary: for image 640 and view 960, t = 1
        // spans [640, 1280), the boundary is at 960, giving (320 * 256 + 320) / 640 = 128.
        tap.share = static_cast<int>((((first + 1) * viewSize - a) * 256 + size / 2) / size);
      }
    }
    tap.first = static_cast<int>(first);
    tap.second = static_cast<int>(std::min(second, size - 1));
    // A share that rounds to nothing or to all is one pixel alone: the sums
    // are the same, and the blends are the plain colours.
    if (tap.share == 0) {
      tap.first = tap.second;
      tap.share = 256;
    }
    if (tap.share == 256) tap.second = tap.first;
  }
  return taps;
}

void PictureScaler::Prepare(const Viewport& v, int imageWidth, int imageHeight) {
  // The taps depend only on the viewport and the image size, so an unchanged set keeps them and
  // the blend numbers.
  if (v == tapsView_ && imageWidth == tapsWidth_ && imageHeight == tapsHeight_) return;
  columns_ = Taps(v.w, imageWidth);
  rows_ = Taps(v.h, imageHeight);
  tapsView_ = v;
  tapsWidth_ = imageWidth;
  tapsHeight_ = imageHeight;
  // Blend numbers index viewport pixels by these taps, so they are redone; blending is tried again
  // even after an overflow.
  blendsKnown_ = false;
  blendsOverflow_ = false;
}

// Returns the three planes of across sums for image row `row`, starting at target column x0, from
// one of two cached slots; `keep` names a row whose slot must not be refilled.
const uint16_t* PictureScaler::Across(const RgbImage& image, int row, int x0, int n, int keep) {
  for (int k = 0; k < 2; ++k)
    if (acrossRow_[k] == row) return across_[k].data();
  // Draw passes the upper row as `keep` when it fetches the lower, so both stay valid for
  // BlendRows.
  const int k = acrossRow_[0] == keep ? 1 : 0;
  acrossRow_[k] = row;
  std::vector<uint16_t>& sums = across_[k];
  sums.resize(static_cast<size_t>(n) * 3);
  uint16_t* red = sums.data();
  uint16_t* green = red + n;
  uint16_t* blue = green + n;
  const uint8_t* p = &image.rgb[static_cast<size_t>(row) * image.width * 3];
  // columns_ starts at the viewport's left edge, so target column x0 maps to tap x0 - tapsView_.x.
  const Tap* columns = &columns_[static_cast<size_t>(x0 - tapsView_.x)];
  // The four-byte read of a row's last pixel takes a byte from the next row; the image's last row
  // has no next row, so it reads bytes one by one.
  if (row + 1 < image.height) {
    // A pixel's three bytes read as four (the fourth is the next pixel's, or
    // the next row's): one load a pixel.
    for (int i = 0; i < n; ++i) {
      const Tap& c = columns[i];
      const uint32_t a0 = static_cast<uint32_t>(c.share), a1 = 256u - a0;
      uint32_t first, second;
      std::memcpy(&first, p + 3 * c.first, 4);
      std::memcpy(&second, p + 3 * c.second, 4);
      // A level of 255 times a share of 256 is 65280, so the sums fit in 16 bits.
      red[i] = static_cast<uint16_t>((first & 0xFF) * a0 + (second & 0xFF) * a1);
      green[i] = static_cast<uint16_t>((first >> 8 & 0xFF) * a0 + (second >> 8 & 0xFF) * a1);
      blue[i] = static_cast<uint16_t>((first >> 16 & 0xFF) * a0 + (second >> 16 & 0xFF) * a1);
    }
    return red;
  }
  for (int i = 0; i < n; ++i) {
    const Tap& c = columns[i];
    const int a0 = c.share, a1 = 256 - c.share;
    const uint8_t *first = p + 3 * c.first, *second = p + 3 * c.second;
    red[i] = static_cast<uint16_t>(first[0] * a0 + second[0] * a1);
    green[i] = static_cast<uint16_t>(first[1] * a0 + second[1] * a1);
    blue[i] = static_cast<uint16_t>(first[2] * a0 + second[2] * a1);
  }
  return red;
}

void PictureScaler::Draw(const RgbImage& image, const Viewport& v, const PixelTarget& target,
                         const PixelRect& region) {
  const Clip clip(v, target, region);
  if (clip.Empty() || image.width <= 0 || image.height <= 0) return;
  Prepare(v, image.width, image.height);
  const Packer pack(target);
  const int x0 = clip.x0, n = clip.x1 - clip.x0;
  // The image may differ between calls, so cached rows from a previous Draw are dropped.
  acrossRow_[0] = acrossRow_[1] = -1;
  int copyOf = -1;  // the image row the target row above took alone
  for (int y = clip.y0; y < clip.y1; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y - v.y)];
    uint32_t* out = TargetRow(target, y) + x0;
    // copyOf starts at -1, so the first row of the clip is always computed and the row copied is
    // one written in this call.
    if (row.share == 256 && row.first == copyOf) {
      std::memcpy(out, TargetRow(target, y - 1) + x0, static_cast<size_t>(n) * 4);
      continue;
    }
    // Across within each of the two rows, then down between them, in
    // 65536ths rounded once.
    const uint16_t* upper = Across(image, row.first, x0, n, -1);
    if (row.share == 256) {
      PackRow(upper, n, pack, out);
      copyOf = row.first;
      continue;
    }
    const uint16_t* lower = Across(image, row.second, x0, n, row.first);
    BlendRows(upper, lower, n, static_cast<uint32_t>(row.share), pack, out);
    copyOf = -1;
  }
}

void PictureScaler::Draw(const ShownPicture& picture, const Viewport& v, const PixelTarget& target,
                         const PixelRect& region) {
  const int width = picture.width(), height = picture.height();
  const int k = width > 0 ? v.w / width : 0;
  // Only an exact whole multiple in both directions takes the table path; otherwise blending is
  // tried, and the RGB image drawn when it declines.
  if (k < 1 || v.w != k * width || v.h != k * height) {
    if (!DrawBlended(picture, v, target, region)) Draw(picture.image(), v, target, region);
    return;
  }
  const Clip clip(v, target, region);
  if (clip.Empty()) return;
  const Packer pack(target);
  // The sixteen palette entries packed once in the target's format, levels scaled to 8 bits.
  uint32_t table[16];
  for (int i = 0; i < 16; ++i) {
    const PackedColor c = picture.palette().colors[i];
    table[i] = pack(Level8(RedOf(c)), Level8(GreenOf(c)), Level8(BlueOf(c)));
  }
  const int n = clip.x1 - clip.x0;
  for (int y = clip.y0; y < clip.y1; ++y) {
    uint32_t* out = TargetRow(target, y) + clip.x0;
    // Within each block of k rows only the first is computed; the clip's first row is always
    // computed, even in the middle of a block.
    if (y > clip.y0 && (y - v.y) % k != 0) {  // a copy of the row above
      std::memcpy(out, TargetRow(target, y - 1) + clip.x0, static_cast<size_t>(n) * 4);
      continue;
    }
    const uint8_t* in = &picture.indices()[static_cast<size_t>((y - v.y) / k) * width];
    if (k == 1) {
      in += clip.x0 - v.x;
      for (int i = 0; i < n; ++i) out[i] = table[in[i]];
      continue;
    }
    int sx = (clip.x0 - v.x) / k;
    // With k = 3 and the clip 4 pixels right of the viewport, sx is 1 and left is 2: image pixel 1
    // fills two more target pixels.
    int left = k - (clip.x0 - v.x) % k;  // copies of image pixel sx still to write
    for (int i = 0; i < n;) {
      const uint32_t c = table[in[sx++]];
      for (const int end = std::min(n, i + left); i < end; ++i) out[i] = c;
      left = k;
    }
  }
}

// index[0] and index[1] are the upper image row's pair, index[2] and index[3] the lower's.
uint32_t PictureScaler::BlendPixel(const Blend& b) const {
  // As the RGB is drawn: across in 256ths, then down, rounded once.
  const uint32_t a0 = b.across, a1 = 256u - a0, d0 = b.down, d1 = 256u - d0;
  auto channel = [&](int k) {
    const uint32_t upper = levels_[b.index[0] * 3 + k] * a0 + levels_[b.index[1] * 3 + k] * a1;
    const uint32_t lower = levels_[b.index[2] * 3 + k] * a0 + levels_[b.index[3] * 3 + k] * a1;
    return (upper * d0 + lower * d1 + 32768u) >> 16;
  };
  return Packer(blendFormat_)(channel(0), channel(1), channel(2));
}

void PictureScaler::Recolor(const Palette& palette, const PixelTarget& target) {
  const bool sameFormat = paletteKnown_ && target.redShift == blendFormat_.redShift &&
                          target.greenShift == blendFormat_.greenShift &&
                          target.blueShift == blendFormat_.blueShift &&
                          target.alpha == blendFormat_.alpha;
  // A bit for each palette entry whose packed colour must change; a new target format sets all
  // sixteen.
  uint16_t changed = 0;
  for (int i = 0; i < 16; ++i)
    if (!sameFormat || palette.colors[i] != blendPalette_.colors[i]) changed |= 1u << i;
  if (changed == 0) return;
  blendPalette_ = palette;
  blendFormat_ = PixelTarget{
      nullptr, 0, 0, 0, target.redShift, target.greenShift, target.blueShift, target.alpha};
  paletteKnown_ = true;
  for (int i = 0; i < 16; ++i) {
    const PackedColor c = palette.colors[i];
    levels_[i * 3] = Level8(RedOf(c));
    levels_[i * 3 + 1] = Level8(GreenOf(c));
    levels_[i * 3 + 2] = Level8(BlueOf(c));
  }
  for (size_t n = 0; n < blends_.size(); ++n)
    if (blends_[n].colors & changed) blendPixels_[n] = BlendPixel(blends_[n]);
}

// Gives the number of the blend with this key, appending a new blend, decoded from the key, when
// the key is first seen.
bool PictureScaler::NumberOf(uint64_t key, uint16_t* number) {
  auto [at, added] = blendNumbers_.try_emplace(key, static_cast<uint16_t>(blends_.size()));
  if (added) {
    // Numbers are 16 bits, so a blend past 65535 cannot be numbered: its entry is removed and the
    // caller gives up.
    if (blends_.size() > std::numeric_limits<uint16_t>::max()) {
      blendNumbers_.erase(at);
      return false;
    }
    Blend b;
    // Key layout: four 4-bit indices in bits 0-15, across share in 9 bits from 16, down share in 9
    // bits from 25, since a share can be 256.
    for (int k = 0; k < 4; ++k) b.index[k] = static_cast<uint8_t>(key >> (4 * k) & 15);
    b.across = static_cast<uint16_t>(key >> 16 & 511);
    b.down = static_cast<uint16_t>(key >> 25 & 511);
    // The palette entries the blend uses, for Recolor to find the blends a palette change touches.
    for (uint8_t i : b.index) b.colors = static_cast<uint16_t>(b.colors | 1u << i);
    blends_.push_back(b);
    blendPixels_.push_back(BlendPixel(b));
  }
  *number = at->second;
  return true;
}

// Gives each viewport pixel in [x0, x1) x [y0, y1) the number of its blend; false when a number
// runs out.
bool PictureScaler::NumberPixels(int x0, int y0, int x1, int y1) {
  const int width = tapsWidth_;
  for (int y = y0; y < y1; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y)];
    uint16_t* numbers = &blendOf_[static_cast<size_t>(y) * tapsView_.w];
    // A row that takes the same image rows by the same shares as the row
    // above has its numbers.
    if (y > y0) {
      const Tap& above = rows_[static_cast<size_t>(y - 1)];
      if (above.first == row.first && above.second == row.second && above.share == row.share) {
        std::memcpy(numbers + x0, numbers - tapsView_.w + x0,
                    static_cast<size_t>(x1 - x0) * sizeof *numbers);
        continue;
      }
    }
    const uint8_t* upper = &blendIndices_[static_cast<size_t>(row.first) * width];
    const uint8_t* lower = &blendIndices_[static_cast<size_t>(row.second) * width];
    // Neighbours mostly share a blend: the last one found is tried first.
    uint64_t lastKey = std::numeric_limits<uint64_t>::max();
    uint16_t lastNumber = 0;
    for (int x = x0; x < x1; ++x) {
      const Tap& c = columns_[static_cast<size_t>(x)];
      const uint32_t i0 = upper[c.first], i1 = upper[c.second];
      const uint32_t i2 = lower[c.first], i3 = lower[c.second];
      // A pixel whose four indices agree takes the index as its number, matching the single-colour
      // blends 0-15 set up by NumberAll.
      if (i0 == i1 && i0 == i2 && i0 == i3) {
        numbers[x] = static_cast<uint16_t>(i0);
        continue;
      }
      const uint64_t key = i0 | i1 << 4 | i2 << 8 | i3 << 12 | uint64_t{uint32_t(c.share)} << 16 |
                           uint64_t{uint32_t(row.share)} << 25;
      if (key != lastKey) {
        if (!NumberOf(key, &lastNumber)) return false;
        lastKey = key;
      }
      numbers[x] = lastNumber;
    }
  }
  return true;
}

bool PictureScaler::NumberAll(const std::vector<uint8_t>& indices) {
  // Kept to compare later pictures against, to find the indices that changed.
  blendIndices_ = indices;
  blendOf_.assign(static_cast<size_t>(tapsView_.w) * tapsView_.h, 0);
  blendNumbers_.clear();
  // Blends 0-15 are the plain palette colours with full shares, so number i is colour i.
  blends_.resize(16);
  blendPixels_.resize(16);
  for (int i = 0; i < 16; ++i) {
    const auto c = static_cast<uint8_t>(i);
    blends_[i] = Blend{{c, c, c, c}, 256, 256, static_cast<uint16_t>(1u << i)};
    blendPixels_[i] = BlendPixel(blends_[i]);
  }
  return NumberPixels(0, 0, tapsView_.w, tapsView_.h);
}

bool PictureScaler::DrawBlended(const ShownPicture& picture, const Viewport& v,
                                const PixelTarget& target, const PixelRect& region) {
  const Clip clip(v, target, region);
  // Nothing to draw counts as drawn, so the caller does not fall back.
  if (clip.Empty()) return true;
  const int width = picture.width(), height = picture.height();
  const std::vector<uint8_t>& indices = picture.indices();
  // A picture whose indices do not fill width x height is left to the RGB path.
  if (width <= 0 || height <= 0 || indices.size() != static_cast<size_t>(width) * height)
    return false;
  Prepare(v, width, height);
  // After an overflow the blended path stays off until Prepare sees a new viewport or size.
  if (blendsOverflow_) return false;
  Recolor(picture.palette(), target);
  if (!blendsKnown_) {
    blendsKnown_ = true;
    if (!NumberAll(indices)) {
      blendsOverflow_ = true;  // until the viewport changes
      return false;
    }
  } else {
    // The indices under the region that changed since they were numbered,
    // as a box; every viewport pixel over the box is numbered again.
    const int cx0 = clip.x0 - v.x, cx1 = clip.x1 - v.x, cy0 = clip.y0 - v.y, cy1 = clip.y1 - v.y;
    // The image span the clip reads: from the first tap of its left column to the second tap of
    // its right column, inclusive.
    const int ix0 = columns_[cx0].first, ix1 = columns_[cx1 - 1].second + 1;
    const int iy0 = rows_[cy0].first, iy1 = rows_[cy1 - 1].second + 1;
    // The box starts inverted, so it stays empty unless a row differs.
    int bx0 = ix1, bx1 = ix0, by0 = iy1, by1 = iy0;
    for (int y = iy0; y < iy1; ++y) {
      const size_t at = static_cast<size_t>(y) * width;
      const uint8_t* now = &indices[at];
      const uint8_t* kept = &blendIndices_[at];
      // memcmp found a difference in [ix0, ix1), so both loops below stop inside it.
      if (std::memcmp(now + ix0, kept + ix0, static_cast<size_t>(ix1 - ix0)) == 0) continue;
      int x0 = ix0, x1 = ix1;
      while (now[x0] == kept[x0]) ++x0;
      while (now[x1 - 1] == kept[x1 - 1]) --x1;
      bx0 = std::min(bx0, x0);
      bx1 = std::max(bx1, x1);
      by0 = std::min(by0, y);
      // Rows go downward, so the last differing row sets the bottom.
      by1 = y + 1;
    }
    if (bx0 < bx1) {
      for (int y = by0; y < by1; ++y) {
        const size_t at = static_cast<size_t>(y) * width + bx0;
        // Only the box is copied into the kept indices, so rows outside it still compare with what
        // was numbered.
        std::memcpy(&blendIndices_[at], &indices[at], static_cast<size_t>(bx1 - bx0));
      }
      // The viewport pixels that take from the box (taps only move on).
      auto over = [](const std::vector<Tap>& taps, int b0, int b1) {
        int t0 = 0, t1 = static_cast<int>(taps.size());
        while (t0 < t1 && taps[t0].second < b0) ++t0;
        while (t1 > t0 && taps[t1 - 1].first >= b1) --t1;
        return std::pair{t0, t1};
      };
      const auto [tx0, tx1] = over(columns_, bx0, bx1);
      const auto [ty0, ty1] = over(rows_, by0, by1);
      if (!NumberPixels(tx0, ty0, tx1, ty1)) {
        blendsKnown_ = false;  // numbered afresh next time, the numbers no longer met dropped
        return false;
      }
    }
  }
  const int n = clip.x1 - clip.x0;
  int copyOf = -1;  // the image row the target row above took alone
  for (int y = clip.y0; y < clip.y1; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y - v.y)];
    uint32_t* out = TargetRow(target, y) + clip.x0;
    if (row.share == 256 && row.first == copyOf) {
      std::memcpy(out, TargetRow(target, y - 1) + clip.x0, static_cast<size_t>(n) * 4);
      continue;
    }
    const uint16_t* numbers =
        &blendOf_[static_cast<size_t>(y - v.y) * v.w + static_cast<size_t>(clip.x0 - v.x)];
    const uint32_t* pixels = blendPixels_.data();
    // Each target pixel is its blend's cached colour in the target's format.
    for (int i = 0; i < n; ++i) out[i] = pixels[numbers[i]];
    // Only a row taking one image row alone can be copied by the row below.
    copyOf = row.share == 256 ? row.first : -1;
  }
  return true;
}

void ScaleInto(const RgbImage& image, const Viewport& v, const PixelTarget& target,
               const PixelRect& region) {
  // A fresh scaler each call, so no taps or rows are kept between calls.
  PictureScaler scaler;
  scaler.Draw(image, v, target, region);
}

}  // namespace spin
