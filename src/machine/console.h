// Screens, text, keyboard and clock services. Every screen, printed text and
// key of the program goes through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/number_format.h"

namespace spin {

// `text` broken at blanks into rows of at most `width` characters (the first
// of at most `firstWidth`), so that no word is cut; a word wider than a row
// is cut at the row's end.
std::vector<std::string> WrapWords(std::string_view text, size_t firstWidth, size_t width);

// The result of parsing one line of line input.
struct TextField {
  bool ok = false;
  std::string text;
};
TextField ParseInputText(std::string_view line);
struct NumberField {
  enum Status { Ok, Redo, Overflow } status = Redo;
  int16_t value = 0;
};
NumberField ParseInputNumber(std::string_view line);

class Console {
 public:
  Console(Machine& machine, Host& host) : m_(machine), host_(host) {}

  Host& host() { return host_; }
  Screen& screen() { return m_.screen; }

  // --- Text ---
  void SetScreenMode(ScreenMode mode);
  void Cls();
  void Color(int fg);
  void Color(int fg, int bg);
  void Locate(int row, int col);
  void Locate(int row, int col, bool cursorVisible);
  void ShowCursor(bool visible);
  // One print item; wraps to the next row first when it does not fit.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  // A message of the program's own, from the cursor: broken at blanks so that
  // no word is cut at the edge of the screen, each further row starting at
  // `leftCol`. A word wider than a row is still cut.
  void PrintWords(std::string_view text, int leftCol = 1);
  void NewLine();
  void PrintNumber(long value) { Print(NumberText(value)); }
  void PrintNumber(float value) { Print(NumberText(value)); }
  void PrintAt(int row, int col, std::string_view text) {
    Locate(row, col);
    Print(text);
  }
  void Beep();

  // Line input: the prompt, "? ", an edited line ended by Enter.
  std::string LineInputText(std::string_view prompt);
  int16_t LineInputNumber(std::string_view prompt);

  // --- Keyboard ---
  // "" when no key is waiting; 1 character, or 0 and the scan code.
  std::string Inkey();
  // Sleeps until the next key press (into the buffer or firing a key event)
  // or until the program clock reaches `until`. Every wait for a key is made
  // of key reads and this, so a waiting program costs nothing.
  void WaitForKey(double until = kForever);
  // Waits until a key arrives and drops it, whatever it is.
  void WaitAnyKey();
  uint8_t ShiftState() const { return m_.keyboard.shiftState; }
  void SetShiftState(uint8_t flags) { m_.keyboard.shiftState = flags; }
  void ForceCapsLock() { m_.keyboard.shiftState = shiftbit::kCapsLock; }
  void DefineTrap(int event, uint8_t pattern, uint8_t scanCode) {
    m_.keyboard.DefineTrap(event, pattern, scanCode);
  }
  void SetTrap(int event, TrapState state) { m_.keyboard.SetTrapState(event, state); }

  // --- Clock ---
  // Seconds since midnight, single precision, in hundredths.
  float Timer();
  // Seconds on the program clock (for pacing; not the time of day).
  double Now() { return host_.Elapsed(); }
  // Waits n seconds; ends early on a key press or a pending key event (the key
  // stays unread).
  void Pause(double seconds);
  // Sleep until the program clock reaches `until`, keys or not (paced steps).
  void SleepUntil(double until);
  void Randomize(float seed);
  float Rnd();

  // Show what changed. Every wait shows it too; this is for screens put up
  // before work that does not wait.
  void Present() { host_.Present(m_); }

 private:
  void PutChar(uint8_t ch);
  // Returns whether the cell looks different now.
  bool DrawGlyph(int row, int col, uint8_t ch);
  void ScrollUp();
  // Moves the cursor; the screen counts as changed only where it shows it.
  void MoveCursor(int row, int col);
  // The screen looks different: the frontends draw it again.
  void Touch() { ++m_.screen.version; }

  Machine& m_;
  Host& host_;
  uint32_t rndState_ = 0x50000;
};

}  // namespace spin
