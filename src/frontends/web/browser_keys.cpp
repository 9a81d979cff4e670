#include "frontends/web/browser_keys.h"

#include "machine/font.h"
#include "machine/keys.h"

namespace spin {

namespace {

// The keys that type no printable character, by their place.
struct NamedKey {
  std::string_view code;
  uint8_t scan;
  uint8_t ch;
  bool grey;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", scan::kEnter, 13, false},
    {"NumpadEnter", scan::kEnter, 13, true},
    {"Escape", scan::kEsc, 27, false},
    {"Backspace", scan::kBackspace, 8, false},
    {"Tab", scan::kTab, 9, false},
    {"F1", 0x3B, 0, false},
    {"F2", 0x3C, 0, false},
    {"F3", 0x3D, 0, false},
    {"F4", 0x3E, 0, false},
    {"F5", 0x3F, 0, false},
    {"F6", 0x40, 0, false},
    {"F7", 0x41, 0, false},
    {"F8", 0x42, 0, false},
    {"F9", 0x43, 0, false},
    {"F10", 0x44, 0, false},
    // The grey cursor block of the enhanced keyboard.
    {"ArrowUp", scan::kUp, 0, true},
    {"ArrowDown", scan::kDown, 0, true},
    {"ArrowLeft", scan::kLeft, 0, true},
    {"ArrowRight", scan::kRight, 0, true},
    {"PageUp", scan::kPgUp, 0, true},
    {"PageDown", scan::kPgDn, 0, true},
    {"Home", scan::kHome, 0, true},
    {"End", scan::kEnd, 0, true},
    {"Insert", scan::kInsert, 0, true},
    {"Delete", scan::kDelete, 0, true},
};

// The numeric keypad: its cursor function, and the digit it types.
struct KeypadKey {
  std::string_view code;
  uint8_t scan;
  char digit;
};
constexpr KeypadKey kKeypadKeys[] = {
    {"Numpad7", scan::kHome, '7'},
    {"Numpad8", scan::kUp, '8'},
    {"Numpad9", scan::kPgUp, '9'},
    {"Numpad4", scan::kLeft, '4'},
    {"Numpad5", 0x4C, '5'},
    {"Numpad6", scan::kRight, '6'},
    {"Numpad1", scan::kEnd, '1'},
    {"Numpad2", scan::kDown, '2'},
    {"Numpad3", scan::kPgDn, '3'},
    {"Numpad0", scan::kInsert, '0'},
    {"NumpadDecimal", scan::kDelete, '.'},
};

// The one code point that `text` (UTF-8) holds, or nothing: a key's name
// ("ArrowUp", "Dead") is no character.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  return cp;
}

}  // namespace

std::optional<PhysicalKey> KeyFromBrowser(const BrowserKey& k) {
  for (const NamedKey& n : kNamedKeys) {
    if (n.code != k.code) continue;
    PhysicalKey key;
    key.scan = n.scan;
    key.ch = n.ch;
    key.shift = k.shift;
    // Some browsers name the keypad's Enter "Enter" and tell it by its place.
    key.grey = n.grey || (n.scan == scan::kEnter && k.location == kKeypadLocation);
    // Shift+Tab is the back-tab: an extended key.
    if (n.scan == scan::kTab && k.shift) key.ch = 0;
    return key;
  }
  for (const KeypadKey& p : kKeypadKeys) {
    if (p.code != k.code) continue;
    if (k.key.size() == 1 && (k.key[0] == p.digit || (p.digit == '.' && k.key[0] == ','))) {
      // The host's Num Lock is on: the key types its digit, as the digit key
      // does. (The program keeps its own Num Lock off and would otherwise
      // read a cursor key.)
      std::optional<PhysicalKey> digit = KeyForCharacter(p.digit);
      if (digit) digit->shift = false;
      return digit;
    }
    PhysicalKey key;
    key.scan = p.scan;
    key.keypad = true;
    key.keypadDigit = static_cast<uint8_t>(p.digit);
    // Shift with Num Lock off types the digit; with Num Lock on it gives the
    // cursor function back.
    key.shift = k.shift && !k.numLock;
    return key;
  }
  // Ctrl, Alt or the Command key with a key is a shortcut, no character
  // (AltGr, which some systems report as Ctrl+Alt, types one).
  if ((k.ctrl || k.meta || k.alt) && !k.altGraph) return std::nullopt;
  if (std::optional<char32_t> cp = SingleCodePoint(k.key)) return KeyForTyped(*cp, k.shift);
  return std::nullopt;
}

}  // namespace spin
