// The PC keyboard's keys as the frontends press them: the key that types a
// character, and the keys that have names.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>

#include "machine/machine.h"

namespace spin {

// A key with a name: one that types no printable character, and Space. The
// name is the one a key script writes between < and >; the window and the
// browser name their host's keys by it too.
struct NamedKey {
  std::string_view name;
  PhysicalKey key;        // {scan, ch, shift, grey, keypad, keypadDigit}
  bool inScripts = true;  // key scripts may write it; the rest only a host keyboard presses
};

inline constexpr NamedKey kNamedKeys[] = {
    {"Enter", {scan::kEnter, 13}},
    {"Esc", {scan::kEsc, 27}},
    {"Backspace", {scan::kBackspace, 8}},
    {"Tab", {scan::kTab, 9}},
    {"Space", {scan::kSpace, ' '}},
    {"F1", {scan::kF1 + 0, 0}},
    {"F2", {scan::kF1 + 1, 0}},
    {"F3", {scan::kF1 + 2, 0}},
    {"F4", {scan::kF1 + 3, 0}},
    {"F5", {scan::kF1 + 4, 0}},
    {"F6", {scan::kF1 + 5, 0}},
    {"F7", {scan::kF1 + 6, 0}},
    {"F8", {scan::kF1 + 7, 0}},
    {"F9", {scan::kF1 + 8, 0}},
    {"F10", {scan::kF1 + 9, 0}},
    // The grey cursor block of the enhanced keyboard, sent with the extended prefix.
    {"Up", {scan::kUp, 0, false, true}},
    {"Down", {scan::kDown, 0, false, true}},
    {"Left", {scan::kLeft, 0, false, true}},
    {"Right", {scan::kRight, 0, false, true}},
    {"PgUp", {scan::kPgUp, 0, false, true}},
    {"PgDn", {scan::kPgDn, 0, false, true}},
    {"Home", {scan::kHome, 0, false, true}},
    {"End", {scan::kEnd, 0, false, true}},
    {"Ins", {scan::kInsert, 0, false, true}, false},
    {"Del", {scan::kDelete, 0, false, true}, false},
    // The numeric keypad with Num Lock off: its cursor function, and the
    // digit it types with Shift. Its Enter is sent with the extended prefix.
    {"KP_Up", {scan::kUp, 0, false, false, true, '8'}},
    {"KP_Down", {scan::kDown, 0, false, false, true, '2'}},
    {"KP_Left", {scan::kLeft, 0, false, false, true, '4'}},
    {"KP_Right", {scan::kRight, 0, false, false, true, '6'}},
    {"KP_PgUp", {scan::kPgUp, 0, false, false, true, '9'}},
    {"KP_PgDn", {scan::kPgDn, 0, false, false, true, '3'}},
    {"KP_Home", {scan::kHome, 0, false, false, true, '7'}},
    {"KP_End", {scan::kEnd, 0, false, false, true, '1'}},
    {"KP_5", {scan::kKeypad5, 0, false, false, true, '5'}, false},
    {"KP_Ins", {scan::kInsert, 0, false, false, true, '0'}, false},
    {"KP_Del", {scan::kDelete, 0, false, false, true, '.'}, false},
    {"KP_Enter", {scan::kEnter, 13, false, true}, false},
};

// The index in kNamedKeys of the key called `name`, or -1.
constexpr int NamedKeyIndex(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kNamedKeys)); ++i)
    if (kNamedKeys[i].name == name) return i;
  return -1;
}

// The key that makes the program receive character `c` (Caps Lock being on:
// a capital is the plain letter key, a small letter the same with Shift), or
// nothing when no key of the US keyboard types it.
std::optional<PhysicalKey> KeyForCharacter(char c);

// The key that types the Unicode character `ch` with Shift as held (so a
// letter's case follows Caps Lock and Shift, as the keyboard's own would),
// or nothing for a control character or one that code page 437 lacks. The
// frontends take typed text this way, whatever the host's keyboard layout.
std::optional<PhysicalKey> KeyForTyped(char32_t ch, bool shift);

// The key a key script calls `name`: a named key that scripts may write, or
// Lt, Quote and Hash for <, " and #.
std::optional<PhysicalKey> KeyNamed(std::string_view name);

// A named key as a host keyboard presses it, with the host's Shift and Num
// Lock. `keypadTypesDigit`: the host's Num Lock makes this keypad key type
// its digit; the program keeps its own Num Lock off and would otherwise read
// a cursor key, so the digit key is pressed instead.
PhysicalKey HostPress(const NamedKey& named, bool shift, bool numLock, bool keypadTypesDigit);

}  // namespace spin
