#include "machine/render.h"

#include <algorithm>
#include <cmath>

#include "machine/font.h"

namespace spin {

namespace {

// The cells of the text mode that `area` touches, as a pixel area.
PixelArea CellsOf(int row0, int col0, int row1, int col1) {
  return PixelArea{(col0 - 1) * kCellWidth, (row0 - 1) * kCellHeight, col1 * kCellWidth,
                   row1 * kCellHeight};
}

PixelArea Union(const PixelArea& a, const PixelArea& b) {
  return PixelArea{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                   std::max(a.y1, b.y1)};
}

PixelArea CursorCell(const Screen& s) {
  const int col = std::min(s.cursorCol, kColumns);
  return CellsOf(s.cursorRow, col, s.cursorRow, col);
}

}  // namespace

int PictureHeight(const Screen& s) {
  return s.mode == ScreenMode::Text ? kTextRows * kCellHeight : kPixelHeight;
}

RgbImage RenderScreen(const Screen& s, bool cursorOn) {
  RgbImage img;
  img.width = kPixelWidth;
  img.height = PictureHeight(s);
  img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
  RenderArea(img, s, PixelArea{0, 0, img.width, img.height});
  if (cursorOn && s.cursorVisible) PaintCursor(img, s, true);
  return img;
}

void RenderArea(RgbImage& img, const Screen& s, const PixelArea& area) {
  uint8_t lut[16][3];
  for (int i = 0; i < 16; ++i) {
    PackedColor c = s.palette.colors[i];
    lut[i][0] = Level8(RedOf(c));
    lut[i][1] = Level8(GreenOf(c));
    lut[i][2] = Level8(BlueOf(c));
  }
  auto put = [&](int x, int y, int attr) {
    uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
    p[0] = lut[attr][0];
    p[1] = lut[attr][1];
    p[2] = lut[attr][2];
  };
  if (s.mode == ScreenMode::Graphics) {
    for (int y = area.y0; y < area.y1; ++y)
      for (int x = area.x0; x < area.x1; ++x) put(x, y, s.Pixel(x, y) & 15);
    return;
  }
  for (int row = area.y0 / kCellHeight + 1; row <= (area.y1 + kCellHeight - 1) / kCellHeight;
       ++row) {
    for (int col = area.x0 / kCellWidth + 1; col <= (area.x1 + kCellWidth - 1) / kCellWidth;
         ++col) {
      const TextCell& cell = s.Cell(row, col);
      const Glyph& g = kFont[cell.ch];
      for (int y = 0; y < kCellHeight; ++y) {
        uint8_t bits = g[y];
        for (int x = 0; x < kCellWidth; ++x)
          put((col - 1) * kCellWidth + x, (row - 1) * kCellHeight + y,
              (bits & (0x80 >> x)) ? cell.fg : cell.bg);
      }
    }
  }
}

std::optional<PixelArea> ChangedArea(const Screen& now, const Screen& before) {
  const PixelArea whole{0, 0, kPixelWidth, PictureHeight(now)};
  if (now.mode != before.mode || now.palette != before.palette) return whole;
  std::optional<PixelArea> area;
  auto add = [&](const PixelArea& a) { area = area ? Union(*area, a) : a; };
  if (now.mode == ScreenMode::Graphics) {
    if (now.pixels.size() != before.pixels.size()) return whole;
    for (int y = 0; y < kPixelHeight; ++y) {
      const uint8_t* a = &now.pixels[static_cast<size_t>(y) * kPixelWidth];
      const uint8_t* b = &before.pixels[static_cast<size_t>(y) * kPixelWidth];
      if (std::equal(a, a + kPixelWidth, b)) continue;
      int x0 = 0, x1 = kPixelWidth;
      while (a[x0] == b[x0]) ++x0;
      while (a[x1 - 1] == b[x1 - 1]) --x1;
      add(PixelArea{x0, y, x1, y + 1});
    }
    return area;
  }
  if (now.cells.size() != before.cells.size()) return whole;
  for (int row = 1; row <= kTextRows; ++row)
    for (int col = 1; col <= kColumns; ++col)
      if (!(now.Cell(row, col) == before.Cell(row, col))) add(CellsOf(row, col, row, col));
  const bool cursorMoved =
      now.cursorVisible != before.cursorVisible || now.cursorRow != before.cursorRow ||
      std::min(now.cursorCol, kColumns) != std::min(before.cursorCol, kColumns);
  if (cursorMoved && (now.cursorVisible || before.cursorVisible)) {
    add(CursorCell(now));
    add(CursorCell(before));
  }
  return area;
}

std::optional<PixelArea> ShownPicture::Update(const Screen& screen, bool cursorOn) {
  const PixelArea whole{0, 0, kPixelWidth, PictureHeight(screen)};
  std::optional<PixelArea> area;
  if (!drawn_ || image_.height != whole.y1) {
    image_ = RenderScreen(screen, cursorOn);
    area = whole;
  } else {
    // Nothing, when the screen was drawn over with what it showed (a message
    // box cleared twice).
    if (screen.version != shownVersion_) area = ChangedArea(screen, shown_);
    if (area) RenderArea(image_, screen, *area);
    if (screen.mode == ScreenMode::Text && screen.cursorVisible &&
        (area || cursorOn != shownCursor_)) {
      PaintCursor(image_, screen, cursorOn);
      area = area ? Union(*area, CursorCell(screen)) : CursorCell(screen);
    }
  }
  if (area && (screen.version != shownVersion_ || !drawn_)) shown_ = screen;
  drawn_ = true;
  shownVersion_ = screen.version;
  shownCursor_ = cursorOn;
  return area;
}

bool CursorBlinkOn(double seconds) {
  return std::fmod(seconds, 2 * kCursorBlinkSeconds) < kCursorBlinkSeconds;
}

double NextBlinkChange(double seconds) {
  return (std::floor(seconds / kCursorBlinkSeconds) + 1) * kCursorBlinkSeconds;
}

void PaintCursor(RgbImage& image, const Screen& screen, bool on) {
  if (screen.mode != ScreenMode::Text || image.height < kTextRows * kCellHeight) return;
  const int col = std::min(screen.cursorCol, kColumns);
  const TextCell& cell = screen.Cell(screen.cursorRow, col);
  const Glyph& glyph = kFont[cell.ch];
  // The VGA cursor: an underline on the cell's last two scan lines.
  for (int y = kCellHeight - 2; y < kCellHeight; ++y) {
    const uint8_t bits = on ? 0xFF : glyph[y];
    uint8_t* p = &image.rgb[((static_cast<size_t>(screen.cursorRow) - 1) * kCellHeight + y) *
                                image.width * 3 +
                            static_cast<size_t>(col - 1) * kCellWidth * 3];
    for (int x = 0; x < kCellWidth; ++x, p += 3) {
      const PackedColor c = screen.palette.colors[(bits & (0x80 >> x)) ? cell.fg : cell.bg];
      p[0] = Level8(RedOf(c));
      p[1] = Level8(GreenOf(c));
      p[2] = Level8(BlueOf(c));
    }
  }
}

}  // namespace spin
