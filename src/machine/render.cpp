/*
 * Turns a screen into colour indices, one byte a pixel and 640 wide, painted from font glyphs in
 * the text mode or taken from the screen's low four bits in the graphics mode, then into RGB
 * through the palette's 16 entries. ColorRows and ChangedArea find the rectangle where two screens
 * look different, palette changes and cursor cells included. ShownPicture repaints only that
 * rectangle and converts the lagging part to RGB only when image() is called.
 */
#include "machine/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/font.h"

namespace spin {

namespace {

// The cells of the text mode that `area` touches, as a pixel area.
PixelArea CellsOf(int row0, int col0, int row1, int col1) {
  // Rows and columns count from 1 and both ends are included: row 2, column 3 alone is x 16 to 24
  // and y 16 to 32 with 8 x 16 cells.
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

// The colour indices of one text cell, without the cursor, from `p` on in
// rows `stride` apart.
void PaintCell(uint8_t* p, size_t stride, const TextCell& cell) {
  const Glyph& g = kFont[cell.ch];
  for (int y = 0; y < kCellHeight; ++y, p += stride) {
    // Each glyph row is one byte, its top bit the leftmost pixel: a set bit takes the foreground
    // index, a clear one the background.
    const uint8_t bits = g[y];
    for (int x = 0; x < kCellWidth; ++x) p[x] = (bits & (0x80 >> x)) ? cell.fg : cell.bg;
  }
}

// The colour indices of the cells `area` touches, without the cursor, into
// `indices` (640 wide). Returns the area painted: `area`, in the text mode
// widened to whole cells.
PixelArea PaintIndices(std::vector<uint8_t>& indices, const Screen& s, const PixelArea& area) {
  if (s.mode == ScreenMode::Graphics) {
    // Locals throughout: the bytes written could otherwise be the bounds.
    const int x0 = area.x0, x1 = area.x1;
    for (int y = area.y0; y < area.y1; ++y) {
      const size_t at = static_cast<size_t>(y) * kPixelWidth;
      const uint8_t* in = s.pixels.data() + at;
      uint8_t* out = indices.data() + at;
      // Only the low four bits select a palette entry: a stored 0x1F paints index 15.
      for (int x = x0; x < x1; ++x) out[x] = in[x] & 15;
    }
    return area;
  }
  // Pixel bounds become 1-based inclusive cells, rounding outwards: x 10 to 20 gives columns 2
  // through 3, painted as x 8 to 24.
  const int row0 = area.y0 / kCellHeight + 1, row1 = (area.y1 + kCellHeight - 1) / kCellHeight;
  const int col0 = area.x0 / kCellWidth + 1, col1 = (area.x1 + kCellWidth - 1) / kCellWidth;
  for (int row = row0; row <= row1; ++row) {
    for (int col = col0; col <= col1; ++col)
      PaintCell(&indices[static_cast<size_t>(row - 1) * kCellHeight * kPixelWidth +
                         static_cast<size_t>(col - 1) * kCellWidth],
                kPixelWidth, s.Cell(row, col));
  }
  return CellsOf(row0, col0, row1, col1);
}

// The pixels of the text cursor's underline, on or off, as `put(x, y, index)`.
template <typename F>
void ForCursorPixels(const Screen& screen, bool on, F&& put) {
  const int col = std::min(screen.cursorCol, kColumns);
  const TextCell& cell = screen.Cell(screen.cursorRow, col);
  const Glyph& glyph = kFont[cell.ch];
  // The VGA cursor: an underline on the cell's last two scan lines.
  for (int y = kCellHeight - 2; y < kCellHeight; ++y) {
    // Off, the glyph's own bits put back the cell's last two lines; on, every pixel of them takes
    // the foreground.
    const uint8_t bits = on ? 0xFF : glyph[y];
    for (int x = 0; x < kCellWidth; ++x)
      put((col - 1) * kCellWidth + x, (screen.cursorRow - 1) * kCellHeight + y,
          (bits & (0x80 >> x)) ? cell.fg : cell.bg);
  }
}

void PaintCursorIndices(std::vector<uint8_t>& indices, const Screen& screen, bool on) {
  if (screen.mode != ScreenMode::Text) return;
  ForCursorPixels(screen, on, [&](int x, int y, uint8_t index) {
    indices[static_cast<size_t>(y) * kPixelWidth + x] = index;
  });
}

// The RGB of a colour index in `palette`.
struct RgbTable {
  uint8_t rgb[16][3];
  explicit RgbTable(const Palette& palette) {
    for (int i = 0; i < 16; ++i) {
      const PackedColor c = palette.colors[i];
      rgb[i][0] = Level8(RedOf(c));
      rgb[i][1] = Level8(GreenOf(c));
      rgb[i][2] = Level8(BlueOf(c));
    }
  }
};

// `area` of the picture of `indices` in `palette`, into `image`.
void IndicesToRgb(const std::vector<uint8_t>& indices, const Palette& palette,
                  const PixelArea& area, RgbImage& image) {
  // Each pixel's three bytes are written as four, the fourth overwritten by
  // the next pixel's: one store a pixel. The last pixel of a row takes three.
  const RgbTable table(palette);
  uint32_t four[16];
  for (int i = 0; i < 16; ++i) {
    uint8_t bytes[4] = {table.rgb[i][0], table.rgb[i][1], table.rgb[i][2], 0};
    std::memcpy(&four[i], bytes, 4);
  }
  const int x0 = area.x0, last = area.x1 - 1;
  // An empty span returns here. Otherwise the span's last pixel is written apart, with three
  // bytes, so the spare fourth byte never lands past x1, where it would hit the next pixel or, at
  // the row's end, the next row or the buffer's end.
  if (last < x0) return;
  for (int y = area.y0; y < area.y1; ++y) {
    const uint8_t* in = &indices[static_cast<size_t>(y) * kPixelWidth];
    uint8_t* out = &image.rgb[static_cast<size_t>(y) * image.width * 3];
    for (int x = x0; x < last; ++x) std::memcpy(out + x * 3, &four[in[x]], 4);
    std::copy_n(table.rgb[in[last]], 3, out + last * 3);
  }
}

// The colour indices whose colour differs between two palettes, a bit for each.
uint16_t ChangedColors(const Palette& now, const Palette& before) {
  uint16_t changed = 0;
  for (int i = 0; i < 16; ++i)
    if (now.colors[i] != before.colors[i]) changed |= static_cast<uint16_t>(1u << i);
  return changed;
}

}  // namespace

int PictureHeight(const Screen& s) {
  return s.mode == ScreenMode::Text ? kTextRows * kCellHeight : kPixelHeight;
}

RgbImage RenderScreen(const Screen& s, bool cursorOn) {
  const PixelArea whole{0, 0, kPixelWidth, PictureHeight(s)};
  std::vector<uint8_t> indices(static_cast<size_t>(whole.x1) * whole.y1);
  PaintIndices(indices, s, whole);
  if (cursorOn && s.cursorVisible) PaintCursorIndices(indices, s, true);
  RgbImage img;
  img.width = whole.x1;
  img.height = whole.y1;
  img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
  IndicesToRgb(indices, s.palette, whole, img);
  return img;
}

void ColorRows::Forget() {
  for (Row& r : rows_) r.known = false;
}

std::optional<PixelArea> ColorRows::Where(const Screen& s, uint16_t indices) {
  std::optional<PixelArea> area;
  for (int y = 0; y < kPixelHeight; ++y) {
    Row& r = rows_[y];
    // A row is scanned only when not known, recording for each index present its first column and
    // one past its last; later calls, for any set of indices, reuse that until Forget marks the
    // row again.
    if (!r.known) {
      const uint8_t* p = &s.pixels[static_cast<size_t>(y) * kPixelWidth];
      r.present = 0;
      for (int x = 0; x < kPixelWidth; ++x) {
        const int i = p[x] & 15;
        if (!(r.present & (1u << i))) {
          r.present = static_cast<uint16_t>(r.present | (1u << i));
          r.x0[i] = static_cast<int16_t>(x);
        }
        r.x1[i] = static_cast<int16_t>(x + 1);
      }
      r.known = true;
    }
    const unsigned found = r.present & indices;
    if (!found) continue;
    // The span starts empty and widens to the indices found: index 3 at columns 5 and 100 with
    // index 7 at 40 gives 5 to 101.
    PixelArea row{kPixelWidth, y, 0, y + 1};
    for (int i = 0; i < 16; ++i) {
      if (!(found & (1u << i))) continue;
      row.x0 = std::min<int>(row.x0, r.x0[i]);
      row.x1 = std::max<int>(row.x1, r.x1[i]);
    }
    area = area ? Union(*area, row) : row;
  }
  return area;
}

std::optional<PixelArea> ColorRows::ChangedArea(const Screen& now, const Screen& before) {
  const PixelArea whole{0, 0, kPixelWidth, PictureHeight(now)};
  // A change of mode changes what the pixels mean, so all of the picture is new and no row's
  // record holds.
  if (now.mode != before.mode) {
    Forget();
    return whole;
  }
  const uint16_t recoloured = ChangedColors(now.palette, before.palette);
  std::optional<PixelArea> area;
  auto add = [&](const PixelArea& a) { area = area ? Union(*area, a) : a; };
  if (now.mode == ScreenMode::Graphics) {
    if (now.pixels.size() != before.pixels.size()) {
      Forget();
      return whole;
    }
    for (int y = 0; y < kPixelHeight; ++y) {
      const uint8_t* a = &now.pixels[static_cast<size_t>(y) * kPixelWidth];
      const uint8_t* b = &before.pixels[static_cast<size_t>(y) * kPixelWidth];
      if (std::equal(a, a + kPixelWidth, b)) continue;
      rows_[y].known = false;
      // The rows differ somewhere, so both scans stop inside the row: x0 at the first differing
      // pixel, x1 one past the last.
      int x0 = 0, x1 = kPixelWidth;
      while (a[x0] == b[x0]) ++x0;
      while (a[x1 - 1] == b[x1 - 1]) --x1;
      add(PixelArea{x0, y, x1, y + 1});
    }
    // The pixels a palette step recolours: those of its indices, drawn over
    // or not.
    if (recoloured)
      if (std::optional<PixelArea> a = Where(now, recoloured)) add(*a);
    return area;
  }
  if (now.cells.size() != before.cells.size()) return whole;
  for (int row = 1; row <= kTextRows; ++row)
    for (int col = 1; col <= kColumns; ++col) {
      const TextCell& cell = now.Cell(row, col);
      // A cell is redrawn when its character or colours changed or when the palette changed either
      // index it uses.
      if (!(cell == before.Cell(row, col)) || ((recoloured >> cell.fg) & 1) ||
          ((recoloured >> cell.bg) & 1))
        add(CellsOf(row, col, row, col));
    }
  // Columns are compared clamped, as they are drawn, so two positions past the end of a row count
  // as the same cell.
  const bool cursorMoved =
      now.cursorVisible != before.cursorVisible || now.cursorRow != before.cursorRow ||
      std::min(now.cursorCol, kColumns) != std::min(before.cursorCol, kColumns);
  if (cursorMoved && (now.cursorVisible || before.cursorVisible)) {
    // Both cells are added because the underline leaves the old one and appears in the new.
    add(CursorCell(now));
    add(CursorCell(before));
  }
  return area;
}

std::optional<PixelArea> ChangedArea(const Screen& now, const Screen& before) {
  ColorRows rows;
  return rows.ChangedArea(now, before);
}

std::optional<PixelArea> ShownPicture::DrawnOver(const Screen& screen, bool whole) {
  const ScreenMarks& marks = screen.marks;
  std::optional<PixelArea> area;
  auto add = [&](const PixelArea& a) { area = area ? Union(*area, a) : a; };
  if (screen.mode == ScreenMode::Graphics) {
    const int y0 = whole ? 0 : marks.y0, y1 = whole ? kPixelHeight : marks.y1;
    for (int y = y0; y < y1; ++y) {
      if (!whole && !marks.Marked(y)) continue;
      // Only marked rows are looked at, between their marked columns; the screen's pixels are
      // masked to four bits to match indices_.
      int x0 = whole ? 0 : marks.x0[y], x1 = whole ? kPixelWidth : marks.x1[y];
      const uint8_t* a = &screen.pixels[static_cast<size_t>(y) * kPixelWidth];
      const uint8_t* b = &indices_[static_cast<size_t>(y) * kPixelWidth];
      while (x0 < x1 && (a[x0] & 15) == b[x0]) ++x0;
      // A marked row that still matches the shown indices adds nothing and keeps its colour
      // record.
      if (x0 == x1) continue;
      while ((a[x1 - 1] & 15) == b[x1 - 1]) --x1;
      // The left scan stopped at a differing pixel, so the right scan needs no bound. The row's
      // colour record is now stale.
      colorRows_.Forget(y);
      add(PixelArea{x0, y, x1, y + 1});
    }
    return area;
  }
  for (int row = 1; row <= kTextRows; ++row) {
    int x0 = whole ? 0 : kPixelWidth, x1 = whole ? kPixelWidth : 0;
    // Each text row joins the marked spans of its pixel lines. With none marked, x0 stays 640 and
    // x1 0, so the columns run from 81 down to 0 and none is compared.
    for (int y = (row - 1) * kCellHeight; !whole && y < row * kCellHeight; ++y)
      if (marks.Marked(y)) {
        x0 = std::min<int>(x0, marks.x0[y]);
        x1 = std::max<int>(x1, marks.x1[y]);
      }
    for (int col = x0 / kCellWidth + 1; col <= (x1 + kCellWidth - 1) / kCellWidth; ++col) {
      const size_t i = static_cast<size_t>(row - 1) * kColumns + (col - 1);
      if (screen.cells[i] == shownCells_[i]) continue;
      // shownCells_ is brought up to date here, so each changed cell is reported once.
      shownCells_[i] = screen.cells[i];
      add(CellsOf(row, col, row, col));
    }
  }
  return area;
}

std::optional<PixelArea> ShownPicture::Recoloured(const Screen& screen, uint16_t colors) {
  // The pixels a palette step recolours: those of its indices, drawn over
  // or not.
  if (screen.mode == ScreenMode::Graphics) return colorRows_.Where(screen, colors);
  std::optional<PixelArea> area;
  for (int row = 1; row <= kTextRows; ++row)
    for (int col = 1; col <= kColumns; ++col) {
      const TextCell& cell = screen.Cell(row, col);
      if (((colors >> cell.fg) & 1) || ((colors >> cell.bg) & 1)) {
        const PixelArea a = CellsOf(row, col, row, col);
        area = area ? Union(*area, a) : a;
      }
    }
  return area;
}

std::optional<PixelArea> ShownPicture::Update(const Screen& screen, bool cursorOn) {
  const PixelArea whole{0, 0, kPixelWidth, PictureHeight(screen)};
  std::optional<PixelArea> area;
  auto add = [&](const PixelArea& a) { area = area ? Union(*area, a) : a; };
  const bool text = screen.mode == ScreenMode::Text;
  // The first update, or one where the height changed with the mode, paints everything afresh and
  // drops every record of what was shown.
  if (!drawn_ || image_.height != whole.y1) {
    indices_.assign(static_cast<size_t>(whole.x1) * whole.y1, 0);
    image_.width = whole.x1;
    image_.height = whole.y1;
    image_.rgb.assign(static_cast<size_t>(whole.x1) * whole.y1 * 3, 0);
    PaintIndices(indices_, screen, whole);
    if (cursorOn && screen.cursorVisible) PaintCursorIndices(indices_, screen, true);
    colorRows_.Forget();
    shownCells_ = text ? screen.cells : std::vector<TextCell>{};
    area = whole;
  } else {
    // Nothing, when the screen was drawn over with what it showed (a message
    // box cleared twice).
    if (screen.version != shownVersion_) {
      // Marks taken by another reader since this one drew: all rows.
      if (std::optional<PixelArea> a = DrawnOver(screen, screen.marks.since > shownVersion_))
        add(*a);
      if (const uint16_t colors = ChangedColors(screen.palette, palette_))
        if (std::optional<PixelArea> a = Recoloured(screen, colors)) add(*a);
      const bool cursorMoved = screen.cursorVisible != shownCursorVisible_ ||
                               screen.cursorRow != shownCursorRow_ ||
                               std::min(screen.cursorCol, kColumns) != shownCursorCol_;
      if (text && cursorMoved && (screen.cursorVisible || shownCursorVisible_)) {
        add(CursorCell(screen));
        add(CellsOf(shownCursorRow_, shownCursorCol_, shownCursorRow_, shownCursorCol_));
      }
    }
    // In the text mode PaintIndices widens the area to whole cells, and the widened area is what
    // is reported and converted.
    if (area) area = PaintIndices(indices_, screen, *area);
    // Repainted cells lose the underline, so it is drawn again whenever anything was painted, or
    // when only the blink phase changed.
    if (text && screen.cursorVisible && (area || cursorOn != shownCursor_)) {
      PaintCursorIndices(indices_, screen, cursorOn);
      add(CursorCell(screen));
    }
  }
  palette_ = screen.palette;
  // Areas pile up in rgbBehind_ until image() converts them; Update never converts.
  if (area) rgbBehind_ = rgbBehind_ ? Union(*rgbBehind_, *area) : *area;
  // Taking the marks at this version is what the `since` test above compares against on the next
  // call.
  screen.marks.Take(screen.version);
  drawn_ = true;
  shownVersion_ = screen.version;
  shownCursor_ = cursorOn;
  shownCursorVisible_ = screen.cursorVisible;
  shownCursorRow_ = screen.cursorRow;
  shownCursorCol_ = std::min(screen.cursorCol, kColumns);
  return area;
}

const RgbImage& ShownPicture::image() const {
  // The palette in force colours every pixel behind: any pixel outside
  // them whose colour changed was in a changed area too.
  if (rgbBehind_) IndicesToRgb(indices_, palette_, *rgbBehind_, image_);
  rgbBehind_.reset();
  return image_;
}

bool CursorBlinkOn(double seconds) {
  // On for the first half of each two-phase period: at 0.3 s the remainder is 0.3, past one phase
  // of about 0.229, so off.
  return std::fmod(seconds, 2 * kCursorBlinkSeconds) < kCursorBlinkSeconds;
}

double NextBlinkChange(double seconds) {
  // The next whole multiple of the phase strictly after `seconds`: 0.3 s is 1.31 phases, giving 2
  // phases, about 0.457 s.
  return (std::floor(seconds / kCursorBlinkSeconds) + 1) * kCursorBlinkSeconds;
}

std::optional<CursorLooks> CursorLooksOf(const Screen& screen) {
  if (screen.mode != ScreenMode::Text || !screen.cursorVisible) return std::nullopt;
  CursorLooks looks;
  looks.cell = CursorCell(screen);
  std::array<uint8_t, kCellWidth * kCellHeight> off, on;
  const int col = std::min(screen.cursorCol, kColumns);
  PaintCell(off.data(), kCellWidth, screen.Cell(screen.cursorRow, col));
  on = off;
  ForCursorPixels(screen, true, [&](int x, int y, uint8_t index) {
    on[static_cast<size_t>(y - looks.cell.y0) * kCellWidth + (x - looks.cell.x0)] = index;
  });
  const RgbTable table(screen.palette);
  for (size_t i = 0; i < off.size(); ++i) {
    looks.off.insert(looks.off.end(), table.rgb[off[i]], table.rgb[off[i]] + 3);
    looks.on.insert(looks.on.end(), table.rgb[on[i]], table.rgb[on[i]] + 3);
  }
  return looks;
}

}  // namespace spin
