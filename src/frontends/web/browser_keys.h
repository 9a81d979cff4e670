// The browser's keyboard as the PC keyboard's keys: a key-down event, as
// KeyboardEvent reports it, turned into the key the program reads. Plain C++,
// so that the mapping is tested with the rest of the program.
#pragma once

#include <optional>
#include <string_view>

#include "machine/machine.h"

namespace spin {

struct BrowserKey {
  std::string_view code;  // KeyboardEvent.code: the key's place ("F1", "ArrowUp", "Numpad8")
  std::string_view key;   // KeyboardEvent.key: what it types, or its name ("a", "8", "ArrowUp")
  int location = 0;       // KeyboardEvent.location: 3 on the numeric keypad
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;  // AltGr: the character typed with it is a character
  bool numLock = false;   // the host's Num Lock, where the browser knows it
};

inline constexpr int kKeypadLocation = 3;

// The PC key for a key-down, or nothing for a key the program has no use
// for; the browser keeps those (Ctrl+R, F11, F12, a dead key...).
// Keys that type no character are told by their place, so that every
// keyboard layout has them; characters by what they type, so that the
// layout holds: a letter as its capital with Shift as held (the program
// keeps Caps Lock on), anything else as its code page 437 character.
std::optional<PhysicalKey> KeyFromBrowser(const BrowserKey& key);

}  // namespace spin
