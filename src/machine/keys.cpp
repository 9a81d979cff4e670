// The PC keyboard as the program's keys come from it: which key types a
// character, and the keys that have names.
#include "machine/keys.h"

#include <string>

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

struct NamedKey {
  std::string_view name;
  PhysicalKey key;
};
// Keys with a name: PhysicalKey{scan, ch, shift, grey, keypad, keypadDigit}.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {scan::kEnter, 13}},
    {"Esc", {scan::kEsc, 27}},
    {"Backspace", {scan::kBackspace, 8}},
    {"Tab", {scan::kTab, 9}},
    {"Space", {scan::kSpace, ' '}},
    {"Up", {scan::kUp, 0, false, true}},
    {"Down", {scan::kDown, 0, false, true}},
    {"Left", {scan::kLeft, 0, false, true}},
    {"Right", {scan::kRight, 0, false, true}},
    {"PgUp", {scan::kPgUp, 0, false, true}},
    {"PgDn", {scan::kPgDn, 0, false, true}},
    {"Home", {scan::kHome, 0, false, true}},
    {"End", {scan::kEnd, 0, false, true}},
    {"KP_Up", {scan::kUp, 0, false, false, true, '8'}},
    {"KP_Down", {scan::kDown, 0, false, false, true, '2'}},
    {"KP_Left", {scan::kLeft, 0, false, false, true, '4'}},
    {"KP_Right", {scan::kRight, 0, false, false, true, '6'}},
    {"KP_PgUp", {scan::kPgUp, 0, false, false, true, '9'}},
    {"KP_PgDn", {scan::kPgDn, 0, false, false, true, '3'}},
    {"KP_Home", {scan::kHome, 0, false, false, true, '7'}},
    {"KP_End", {scan::kEnd, 0, false, false, true, '1'}},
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
  for (int n = 1; n <= 10; ++n)
    if (name == "F" + std::to_string(n))
      return PhysicalKey{static_cast<uint8_t>(scan::kF1 + n - 1), 0};
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.key;
  return std::nullopt;
}

}  // namespace spin
