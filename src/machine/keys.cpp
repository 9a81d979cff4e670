// The PC keyboard as the program's keys come from it: which key types a
// character, and the keys that have names.
#include "machine/keys.h"

#include "machine/font.h"

namespace spin {

namespace {

// The US keyboard: each printable character with its scan code and whether
// Shift is held to type it. Letters are listed once, as capitals.
struct CharKey {
  char ch;
  uint8_t scan;
  bool shift;
};
constexpr CharKey kCharKeys[] = {
    {'1', 0x02, false}, {'!', 0x02, true},  {'2', 0x03, false},  {'@', 0x03, true},
    {'3', 0x04, false}, {'#', 0x04, true},  {'4', 0x05, false},  {'$', 0x05, true},
    {'5', 0x06, false}, {'%', 0x06, true},  {'6', 0x07, false},  {'^', 0x07, true},
    {'7', 0x08, false}, {'&', 0x08, true},  {'8', 0x09, false},  {'*', 0x09, true},
    {'9', 0x0A, false}, {'(', 0x0A, true},  {'0', 0x0B, false},  {')', 0x0B, true},
    {'-', 0x0C, false}, {'_', 0x0C, true},  {'=', 0x0D, false},  {'+', 0x0D, true},
    {'[', 0x1A, false}, {'{', 0x1A, true},  {']', 0x1B, false},  {'}', 0x1B, true},
    {';', 0x27, false}, {':', 0x27, true},  {'\'', 0x28, false}, {'"', 0x28, true},
    {'`', 0x29, false}, {'~', 0x29, true},  {'\\', 0x2B, false}, {'|', 0x2B, true},
    {',', 0x33, false}, {'<', 0x33, true},  {'.', 0x34, false},  {'>', 0x34, true},
    {'/', 0x35, false}, {'?', 0x35, true},  {' ', 0x39, false},  {'Q', 0x10, false},
    {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},  {'T', 0x14, false},
    {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false},  {'O', 0x18, false},
    {'P', 0x19, false}, {'A', 0x1E, false}, {'S', 0x1F, false},  {'D', 0x20, false},
    {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false},  {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {'Z', 0x2C, false},  {'X', 0x2D, false},
    {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},  {'N', 0x31, false},
    {'M', 0x32, false},
};

}  // namespace

std::optional<PhysicalKey> KeyForCharacter(char c) {
  bool lower = c >= 'a' && c <= 'z';
  char look = lower ? static_cast<char>(c - 'a' + 'A') : c;
  for (const CharKey& k : kCharKeys) {
    if (k.ch != look) continue;
    PhysicalKey key;
    key.scan = k.scan;
    key.ch = static_cast<uint8_t>(k.ch);
    // Caps Lock is on: the plain letter key gives the capital, Shift the small letter.
    key.shift = lower || k.shift;
    return key;
  }
  return std::nullopt;
}

std::optional<PhysicalKey> KeyForTyped(char32_t ch, bool shift) {
  if (ch < 0x20 || ch == 0x7F) return std::nullopt;
  if (ch < 0x80) {
    char c = static_cast<char>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::optional<PhysicalKey> key = KeyForCharacter(c);
    if (key) key->shift = shift;
    return key;
  }
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) != ch) continue;
    PhysicalKey key;
    key.ch = static_cast<uint8_t>(b);
    key.shift = shift;
    return key;
  }
  return std::nullopt;
}

std::optional<PhysicalKey> KeyNamed(std::string_view name) {
  if (name == "Lt") return KeyForCharacter('<');
  if (name == "Quote") return KeyForCharacter('"');
  if (name == "Hash") return KeyForCharacter('#');
  const int i = NamedKeyIndex(name);
  if (i < 0 || !kNamedKeys[i].inScripts) return std::nullopt;
  return kNamedKeys[i].key;
}

PhysicalKey HostPress(const NamedKey& named, bool shift, bool numLock, bool keypadTypesDigit) {
  PhysicalKey key = named.key;
  if (key.keypad) {
    if (keypadTypesDigit) {
      std::optional<PhysicalKey> digit = KeyForCharacter(static_cast<char>(key.keypadDigit));
      if (digit) digit->shift = false;
      return digit.value_or(PhysicalKey{});
    }
    // Shift with Num Lock off types the digit; with Num Lock on it gives the
    // cursor function back.
    key.shift = shift && !numLock;
    return key;
  }
  key.shift = shift;
  // Shift+Tab is the back-tab: an extended key.
  if (key.scan == scan::kTab && shift) key.ch = 0;
  return key;
}

}  // namespace spin
