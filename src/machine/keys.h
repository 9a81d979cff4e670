// The PC keyboard's keys as the frontends press them: the key that types a
// character, and the keys a key script or a test calls by name.
#pragma once

#include <optional>
#include <string_view>

#include "machine/machine.h"

namespace spin {

// The key that makes the program receive character `c` (Caps Lock being on:
// a capital is the plain letter key, a small letter the same with Shift), or
// nothing when no key of the US keyboard types it.
std::optional<PhysicalKey> KeyForCharacter(char c);

// The key that types the Unicode character `ch` with Shift as held (so a
// letter's case follows Caps Lock and Shift, as the keyboard's own would),
// or nothing for a control character or one that code page 437 lacks. The
// frontends take typed text this way, whatever the host's keyboard layout.
std::optional<PhysicalKey> KeyForTyped(char32_t ch, bool shift);

// The key called `name`: Enter, Esc, Backspace, Tab, Space, F1 to F10, the
// grey block's Up, Down, Left, Right, PgUp, PgDn, Home and End, the same on
// the keypad as KP_Up ... KP_End, and Lt, Quote and Hash for <, " and #.
std::optional<PhysicalKey> KeyNamed(std::string_view name);

}  // namespace spin
