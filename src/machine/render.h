// What a person sees: the screen as 8-bit RGB pixels, in the palette in force.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine.h"

namespace spin {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// A rectangle of the picture's pixels, x0 <= x < x1 and y0 <= y < y1.
struct PixelArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelArea&) const = default;
};

// The height of the picture of a screen: 400 in the text mode, 480 in the
// graphics mode.
int PictureHeight(const Screen& screen);

// The text mode is 640 x 400 (8 x 16 cells), the graphics mode 640 x 480.
// `cursorOn`: the blink phase in which the text cursor's underline shows.
RgbImage RenderScreen(const Screen& screen, bool cursorOn);

// Where the picture of `now` differs from that of `before` (the cursor's
// blink aside): nothing when they look the same, all of it when the mode
// changed, otherwise the smallest rectangle around the pixels (in the text
// mode, the cells) whose colour changed, by a drawing or by a palette change
// of their colour index, and in the text mode the cursor's old and new cells.
std::optional<PixelArea> ChangedArea(const Screen& now, const Screen& before);

// Where each colour index lies on a graphics-mode screen, row by row: what
// finds the pixels a palette change recolours without looking at every
// pixel. A row is looked at again only after it has changed.
class ColorRows {
 public:
  // Every row to be looked at again (a new screen).
  void Forget();
  // ChangedArea, for a `before` these rows describe (where they know it);
  // afterwards they describe `now`.
  std::optional<PixelArea> ChangedArea(const Screen& now, const Screen& before);
  // Row `y` is to be looked at again (it was drawn over).
  void Forget(int y) { rows_[y].known = false; }
  // The smallest rectangle around the pixels of `s` whose index is among
  // `indices` (a bit for each).
  std::optional<PixelArea> Where(const Screen& s, uint16_t indices);

 private:
  struct Row {
    bool known = false;
    uint16_t present = 0;          // a bit for each index in the row
    std::array<int16_t, 16> x0{};  // of each present index: its first column
    std::array<int16_t, 16> x1{};  // and one past its last
  };
  std::vector<Row> rows_ = std::vector<Row>(kPixelHeight);
};

// The picture a frontend shows, kept up to date with the screen by drawing
// again only what changed: the countdown's digits, the hub's value, a
// printed letter, the wheel's colours at a palette step, and in the text
// mode the cursor's cell for its blink. It is kept both as colour indices
// (one byte a pixel, 640 wide) with the palette that colours them, and as RGB.
// It looks only at the rows the screen marks as written (and takes the
// marks), and compares them with what it shows.
class ShownPicture {
 public:
  // Brings the picture up to `screen`, its cursor's underline on or off.
  // Returns the area of the picture that now differs from what was shown
  // before (all of it the first time, or after a change of mode), or nothing
  // when the picture is as it was.
  std::optional<PixelArea> Update(const Screen& screen, bool cursorOn);
  // The picture as RGB, brought up to the indices when asked for (a window
  // at a whole multiple never asks).
  const RgbImage& image() const;
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const std::vector<uint8_t>& indices() const { return indices_; }
  const Palette& palette() const { return palette_; }

 private:
  // Where the screen's drawing differs from what is shown (the palette and
  // the cursor aside), in the rows it marks (all rows when `whole`).
  std::optional<PixelArea> DrawnOver(const Screen& screen, bool whole);
  // Where the palette's change recolours what is shown.
  std::optional<PixelArea> Recoloured(const Screen& screen, uint16_t colors);

  mutable RgbImage image_;
  mutable std::optional<PixelArea> rgbBehind_;  // where the RGB is behind the indices
  std::vector<uint8_t> indices_;
  Palette palette_;
  ColorRows colorRows_;  // of the screen as last drawn
  bool drawn_ = false;
  uint64_t shownVersion_ = 0;
  // The text mode's cells and cursor as last drawn.
  std::vector<TextCell> shownCells_;
  int shownCursorRow_ = 0, shownCursorCol_ = 0;
  bool shownCursorVisible_ = false;
  bool shownCursor_ = false;
};

// The VGA cursor blink: 16 frames on, 16 off, at 70 frames a second.
inline constexpr double kCursorBlinkSeconds = 16.0 / 70.0;
bool CursorBlinkOn(double seconds);
// The first moment after `seconds` at which the blink phase changes.
double NextBlinkChange(double seconds);

// The text cursor's cell as it looks with the underline on and off, as RGB
// rows (kCellWidth x kCellHeight): what a frontend that blinks the cursor by
// itself puts into a picture drawn with the cursor off. Nothing while no
// cursor shows (the graphics mode, or the cursor hidden).
struct CursorLooks {
  PixelArea cell;
  std::vector<uint8_t> on, off;
};
std::optional<CursorLooks> CursorLooksOf(const Screen& screen);

}  // namespace spin
