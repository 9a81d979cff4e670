#include "machine/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace spin {

namespace {

// A target's pixel from its channels, its format's fields taken once (kept
// apart from the pixels being written, so loops need not read them again).
struct Packer {
  uint32_t rShift, gShift, bShift, alpha;
  explicit Packer(const PixelTarget& t)
      : rShift(t.redShift), gShift(t.greenShift), bShift(t.blueShift), alpha(t.alpha) {}
  uint32_t operator()(uint32_t r, uint32_t g, uint32_t b) const {
    return r << rShift | g << gShift | b << bShift | alpha;
  }
};

uint32_t* TargetRow(const PixelTarget& target, int y) {
  return reinterpret_cast<uint32_t*>(target.pixels + static_cast<size_t>(y) * target.pitch);
}

// The target pixels [x0, x1) x [y0, y1) of `region` that lie in the viewport
// and the target.
struct Clip {
  int x0, x1, y0, y1;
  Clip(const Viewport& v, const PixelTarget& target, const PixelRect& region)
      : x0(std::max({region.x, v.x, 0})),
        x1(std::min({region.x + region.w, v.x + v.w, target.width})),
        y0(std::max({region.y, v.y, 0})),
        y1(std::min({region.y + region.h, v.y + v.h, target.height})) {}
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The loops that write a target row, built also for AVX2 where the compiler
// can (its 32-bit multiplies), the processor choosing at the start.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__clang__)
#define SPIN_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef SPIN_ROW_LOOP
#define SPIN_ROW_LOOP
#endif

// A target row that takes one image row alone, from its sums across.
SPIN_ROW_LOOP void PackRow(const uint16_t* sums, int n, Packer pack, uint32_t* out) {
  const uint16_t *red = sums, *green = sums + n, *blue = sums + 2 * n;
  for (int i = 0; i < n; ++i)
    out[i] = pack((red[i] + 128u) >> 8, (green[i] + 128u) >> 8, (blue[i] + 128u) >> 8);
}

// A target row across two image rows, `down0` 256ths from the upper.
SPIN_ROW_LOOP void BlendRows(const uint16_t* upper, const uint16_t* lower, int n, uint32_t down0,
                             Packer pack, uint32_t* out) {
  const uint32_t down1 = 256u - down0;
  for (int i = 0; i < n; ++i) {
    auto channel = [&](int k) {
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
    int64_t first = a / viewSize;
    int64_t second = (b - 1) / viewSize;
    if (second != first) {
      if (size >= viewSize) {
        first = second = (a + b) / 2 / viewSize;  // shrunk: the pixel under the centre
      } else {
        tap.share = static_cast<int>((((first + 1) * viewSize - a) * 256 + size / 2) / size);
      }
    }
    tap.first = static_cast<int>(first);
    tap.second = static_cast<int>(std::min(second, size - 1));
  }
  return taps;
}

void PictureScaler::Prepare(const Viewport& v, int imageWidth, int imageHeight) {
  if (v == tapsView_ && imageWidth == tapsWidth_ && imageHeight == tapsHeight_) return;
  columns_ = Taps(v.w, imageWidth);
  for (Tap& c : columns_) {  // as byte offsets into a row
    c.first *= 3;
    c.second *= 3;
  }
  rows_ = Taps(v.h, imageHeight);
  tapsView_ = v;
  tapsWidth_ = imageWidth;
  tapsHeight_ = imageHeight;
}

const uint16_t* PictureScaler::Across(const RgbImage& image, int row, int x0, int n, int keep) {
  for (int k = 0; k < 2; ++k)
    if (acrossRow_[k] == row) return across_[k].data();
  const int k = acrossRow_[0] == keep ? 1 : 0;
  acrossRow_[k] = row;
  std::vector<uint16_t>& sums = across_[k];
  sums.resize(static_cast<size_t>(n) * 3);
  uint16_t* red = sums.data();
  uint16_t* green = red + n;
  uint16_t* blue = green + n;
  const uint8_t* p = &image.rgb[static_cast<size_t>(row) * image.width * 3];
  const Tap* columns = &columns_[static_cast<size_t>(x0 - tapsView_.x)];
  if (row + 1 < image.height) {
    // A pixel's three bytes read as four (the fourth is the next pixel's, or
    // the next row's): one load a pixel.
    for (int i = 0; i < n; ++i) {
      const Tap& c = columns[i];
      const uint32_t a0 = static_cast<uint32_t>(c.share), a1 = 256u - a0;
      uint32_t first, second;
      std::memcpy(&first, p + c.first, 4);
      std::memcpy(&second, p + c.second, 4);
      red[i] = static_cast<uint16_t>((first & 0xFF) * a0 + (second & 0xFF) * a1);
      green[i] = static_cast<uint16_t>((first >> 8 & 0xFF) * a0 + (second >> 8 & 0xFF) * a1);
      blue[i] = static_cast<uint16_t>((first >> 16 & 0xFF) * a0 + (second >> 16 & 0xFF) * a1);
    }
    return red;
  }
  for (int i = 0; i < n; ++i) {
    const Tap& c = columns[i];
    const int a0 = c.share, a1 = 256 - c.share;
    red[i] = static_cast<uint16_t>(p[c.first] * a0 + p[c.second] * a1);
    green[i] = static_cast<uint16_t>(p[c.first + 1] * a0 + p[c.second + 1] * a1);
    blue[i] = static_cast<uint16_t>(p[c.first + 2] * a0 + p[c.second + 2] * a1);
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
  acrossRow_[0] = acrossRow_[1] = -1;
  int copyOf = -1;  // the image row the target row above took alone
  for (int y = clip.y0; y < clip.y1; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y - v.y)];
    uint32_t* out = TargetRow(target, y) + x0;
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
  if (k < 1 || v.w != k * width || v.h != k * height) {
    Draw(picture.image(), v, target, region);
    return;
  }
  const Clip clip(v, target, region);
  if (clip.Empty()) return;
  const Packer pack(target);
  uint32_t table[16];
  for (int i = 0; i < 16; ++i) {
    const PackedColor c = picture.palette().colors[i];
    table[i] = pack(Level8(RedOf(c)), Level8(GreenOf(c)), Level8(BlueOf(c)));
  }
  const int n = clip.x1 - clip.x0;
  for (int y = clip.y0; y < clip.y1; ++y) {
    uint32_t* out = TargetRow(target, y) + clip.x0;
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
    int left = k - (clip.x0 - v.x) % k;  // copies of image pixel sx still to write
    for (int i = 0; i < n;) {
      const uint32_t c = table[in[sx++]];
      for (const int end = std::min(n, i + left); i < end; ++i) out[i] = c;
      left = k;
    }
  }
}

void ScaleInto(const RgbImage& image, const Viewport& v, const PixelTarget& target,
               const PixelRect& region) {
  PictureScaler scaler;
  scaler.Draw(image, v, target, region);
}

}  // namespace spin
