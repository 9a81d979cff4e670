// The machine model: a PC with a VGA display, a PC keyboard, a speaker and a
// clock, as plain data. The program writes it through the services; the
// frontends (window, headless, web) only read the screen and feed keys and time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace spin {

enum class ScreenMode : uint8_t { Text, Graphics };

inline constexpr int kTextRows = 25;
inline constexpr int kGraphicsRows = 30;
inline constexpr int kColumns = 80;
inline constexpr int kPixelWidth = 640;
inline constexpr int kPixelHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// A palette entry as the palette service takes it: blue * 65536 + green * 256
// + red, each level 0-63.
using PackedColor = uint32_t;

constexpr PackedColor PackColor(int blue, int green, int red) {
  return static_cast<PackedColor>(blue) * 65536u + static_cast<PackedColor>(green) * 256u +
         static_cast<PackedColor>(red);
}
constexpr int BlueOf(PackedColor c) { return static_cast<int>((c >> 16) & 0x3F); }
constexpr int GreenOf(PackedColor c) { return static_cast<int>((c >> 8) & 0x3F); }
constexpr int RedOf(PackedColor c) { return static_cast<int>(c & 0x3F); }
// 6-bit level shown as 8-bit: scaled, so that 63 is full white.
constexpr uint8_t Level8(int level6) { return static_cast<uint8_t>((level6 * 255 + 31) / 63); }

struct Palette {
  std::array<PackedColor, 16> colors{};
  static Palette Standard();
  bool operator==(const Palette&) const = default;
};

struct TextCell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const TextCell&) const = default;
};

// Where the screen has been written since a frontend last took note, for
// the frontends that keep a picture of it (a window, a page, a room's
// devices): for each pixel row of the picture (in the text mode, the 16 rows
// of each row of cells) the columns written, x0 <= x < x1. Every writer of
// `pixels` and `cells` marks what it writes (a mark may cover pixels left as
// they were), so a frame compares and copies the marked rows only, never the
// whole screen. The palette and the cursor are not marked: they are a few
// bytes to compare.
//
// A reader uses the marks when it has drawn the screen at version `since` or
// later, and then takes them (`Take`); a reader further behind (the marks
// were taken by another) compares the whole screen.
struct ScreenMarks {
  uint64_t since = 0;
  int y0 = kPixelHeight, y1 = 0;  // the rows with a mark: y0 <= y < y1
  std::array<int16_t, kPixelHeight> x0{}, x1{};

  // Marks x0 <= x < x1 of the rows y0 <= y < y1, clipped to the picture.
  void Mark(int left, int top, int right, int bottom);
  void MarkAll() { Mark(0, 0, kPixelWidth, kPixelHeight); }
  // Row `y` was written (x0[y] < x1[y]).
  bool Marked(int y) const { return y >= y0 && y < y1 && x0[y] < x1[y]; }
  // Every mark taken, as of the screen's `version`.
  void Take(uint64_t version);
};

struct Screen {
  ScreenMode mode = ScreenMode::Text;
  int rows = kTextRows;
  std::vector<TextCell> cells = std::vector<TextCell>(kTextRows * kColumns);  // text mode
  std::vector<uint8_t> pixels;  // graphics mode, kPixelWidth * kPixelHeight attributes
  Palette palette = Palette::Standard();
  int cursorRow = 1;
  int cursorCol = 1;  // 81 while a wrap is pending after the last column
  bool cursorVisible = false;
  uint8_t fg = 7;
  uint8_t bg = 0;
  // The colour of drawing strings: set with the foreground colour, changed
  // alone by their "C" command, kept across screen modes.
  uint8_t drawColor = 15;
  // Raised whenever what the screen shows changes (a print or a drawing that
  // leaves every cell and pixel as it was changes nothing); frontends draw
  // the screen again when it moves.
  uint64_t version = 0;
  // Taken by a frontend that reads the screen through a const reference:
  // noting what it has drawn changes nothing the screen shows.
  mutable ScreenMarks marks;

  TextCell& Cell(int row, int col) { return cells[(row - 1) * kColumns + (col - 1)]; }
  const TextCell& Cell(int row, int col) const { return cells[(row - 1) * kColumns + (col - 1)]; }
  uint8_t& Pixel(int x, int y) { return pixels[y * kPixelWidth + x]; }
  uint8_t Pixel(int x, int y) const { return pixels[y * kPixelWidth + x]; }
};

// PC scan codes of the keys the program cares about.
namespace scan {
inline constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B, kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kKeypad5 = 0x4C,
                         kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kInsert = 0x52,
                         kDelete = 0x53;
}  // namespace scan

// Bits of the keyboard shift-state byte.
namespace shiftbit {
inline constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08,
                         kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
// A trap's pattern has this in Insert's place for a key of the grey block
// (one the keyboard sends with the extended prefix); Insert is left out of
// the match.
inline constexpr uint8_t kGreyBlock = 0x80;
}  // namespace shiftbit

// A key as the keyboard sends it: which key, and whether Shift was held.
struct PhysicalKey {
  uint8_t scan = 0;
  uint8_t ch = 0;  // the character of an ordinary key as typed with Shift as given
                   // (a letter in capitals; case is decided by Caps Lock and Shift)
  bool shift = false;
  bool grey = false;    // sent with the extended prefix (the grey cursor block)
  bool keypad = false;  // a numeric keypad key that types a digit under Num Lock
  uint8_t keypadDigit = 0;
};

enum class TrapState : uint8_t { Off, On, Held };

// Key events 1-25: 1-10 F1-F10, 11-14 keypad Up, Left, Right, Down,
// 15-25 user-defined (scan code with an exact shift-state pattern).
struct KeyTrap {
  TrapState state = TrapState::Off;
  // Pressed with a handler to run: the handler starts at the next step
  // boundary once the event is on (a press while held waits for that).
  bool pending = false;
  bool attached = false;  // a handler is attached
  bool defined = false;   // user-defined traps: scan code and pattern set
  uint8_t scanCode = 0;
  uint8_t pattern = 0;
};

inline constexpr int kTrapCount = 25;

struct Keyboard {
  uint8_t shiftState = 0;
  std::deque<std::string> buffer;               // keys waiting to be read: 1 or 2 characters
  std::array<KeyTrap, kTrapCount + 1> traps{};  // index 1-25
  uint64_t keysPressed = 0;                     // every press, trapped or not
  // While set, every press is added to it too (a recording takes the keys
  // its frontend pressed this way).
  std::vector<PhysicalKey>* pressLog = nullptr;

  // A key arrives from the frontend: it fires a trap or goes into the buffer.
  // An event that is on without a handler takes the key and does nothing.
  void Press(const PhysicalKey& key);
  // The event number a key would fire now, or 0.
  int MatchTrap(const PhysicalKey& key) const;
  // What an ordinary key reads as under the current shift state.
  std::string Translate(const PhysicalKey& key) const;
  // An event is on and pending: a handler waits to run.
  bool AnyPending() const;
  // The lowest event that is on and pending, made held; or 0.
  int TakePendingEvent();
  // A handler has returned: the event is on again unless it was switched off.
  void FinishHandler(int event);
  void SetTrapState(int event, TrapState state);
  void DefineTrap(int event, uint8_t pattern, uint8_t scanCode);
};

// One tone on the program's time line, in seconds of the program clock.
struct ToneEvent {
  double start = 0;
  double duration = 0;
  double frequency = 0;  // 0: silence
};

struct Machine {
  Screen screen;
  Keyboard keyboard;
};

}  // namespace spin
