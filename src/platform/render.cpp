/*
 * Renders a Screen to 8-bit RGB by looking each palette index up in a 16-entry colour table: the
 * graphics mode copies pixels, the text mode draws each cell's font glyph in its foreground over
 * its background. PaintCursor redraws only the cursor's bottom scan lines, so a blink can toggle
 * an image already made, and LooksTheSame compares what the two renders would show.
 */
#include "platform/render.h"

#include <algorithm>

#include "platform/font.h"

namespace spin {

RgbImage RenderScreen(const Screen& s, bool cursorOn) {
  RgbImage img;
  img.width = kPixelWidth;
  // Text-mode images are kTextRows cells high rather than the full graphics height.
  img.height = s.mode == ScreenMode::Text ? kTextRows * kCellHeight : kPixelHeight;
  img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
  // Palette entries are converted to 8-bit levels once per render instead of once per pixel.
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
    // Masking with 15 keeps every index inside the 16-entry table.
    for (int y = 0; y < kPixelHeight; ++y)
      for (int x = 0; x < kPixelWidth; ++x) put(x, y, s.Pixel(x, y) & 15);
    return img;
  }
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const TextCell& cell = s.Cell(row, col);
      const Glyph& g = kFont[cell.ch];
      for (int y = 0; y < kCellHeight; ++y) {
        uint8_t bits = g[y];
        // Set bits take the foreground, clear bits the background, leftmost pixel from bit 7.
        for (int x = 0; x < kCellWidth; ++x)
          put((col - 1) * kCellWidth + x, (row - 1) * kCellHeight + y,
              (bits & (0x80 >> x)) ? cell.fg : cell.bg);
      }
    }
  }
  // The underline needs both the blink phase and the screen's own visibility flag.
  if (cursorOn && s.cursorVisible) PaintCursor(img, s, true);
  return img;
}

bool LooksTheSame(const Screen& a, const Screen& b) {
  if (a.mode != b.mode || a.palette != b.palette) return false;
  // Graphics screens ignore the cursor and compare pixels only.
  if (a.mode == ScreenMode::Graphics) return a.pixels == b.pixels;
  // The cursor's position counts only while it is shown.
  return a.cells == b.cells && a.cursorVisible == b.cursorVisible &&
         (!a.cursorVisible || (a.cursorRow == b.cursorRow && a.cursorCol == b.cursorCol));
}

void PaintCursor(RgbImage& image, const Screen& screen, bool on) {
  // Nothing is drawn outside the text mode or into an image too short for the text rows, such as
  // one made in the graphics mode.
  if (screen.mode != ScreenMode::Text || image.height < kTextRows * kCellHeight) return;
  // A column past kColumns is drawn on the last cell of the row.
  const int col = std::min(screen.cursorCol, kColumns);
  const TextCell& cell = screen.Cell(screen.cursorRow, col);
  const Glyph& glyph = kFont[cell.ch];
  // The VGA cursor: an underline on the cell's last two scan lines.
  for (int y = kCellHeight - 2; y < kCellHeight; ++y) {
    // Off redraws the glyph's own bits, restoring what RenderScreen drew there.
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
