#include "frontends/web/browser_keys.h"

#include "machine/font.h"
#include "machine/keys.h"
#include "machine/utf8.h"

namespace spin {

namespace {

// The keys that type no printable character, by their place, with the PC
// key's name.
struct PlaceKey {
  std::string_view code;
  std::string_view name;
};
constexpr PlaceKey kPlaceKeys[] = {
    {"Enter", "Enter"},
    {"Escape", "Esc"},
    {"Backspace", "Backspace"},
    {"Tab", "Tab"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Home", "Home"},
    {"End", "End"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
    {"Numpad8", "KP_Up"},
    {"Numpad2", "KP_Down"},
    {"Numpad4", "KP_Left"},
    {"Numpad6", "KP_Right"},
    {"Numpad9", "KP_PgUp"},
    {"Numpad3", "KP_PgDn"},
    {"Numpad7", "KP_Home"},
    {"Numpad1", "KP_End"},
    {"Numpad5", "KP_5"},
    {"Numpad0", "KP_Ins"},
    {"NumpadDecimal", "KP_Del"},
    {"NumpadEnter", "KP_Enter"},
};
static_assert([] {
  for (const PlaceKey& k : kPlaceKeys)
    if (NamedKeyIndex(k.name) < 0) return false;
  return true;
}());

// The one code point that `text` (UTF-8) holds, or nothing: a key's name
// ("ArrowUp", "Dead") is no character.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  const Utf8Char c = DecodeUtf8(text);
  if (!c.valid || c.length != text.size()) return std::nullopt;
  return c.codePoint;
}

}  // namespace

std::optional<PhysicalKey> KeyFromBrowser(const BrowserKey& k) {
  for (const PlaceKey& p : kPlaceKeys) {
    if (p.code != k.code) continue;
    // Some browsers name the keypad's Enter "Enter" and tell it by its place.
    const bool keypadEnter = p.name == "Enter" && k.location == kKeypadLocation;
    const NamedKey& named = kNamedKeys[NamedKeyIndex(keypadEnter ? "KP_Enter" : p.name)];
    // The host's Num Lock is on when the keypad key types its digit (or the
    // decimal comma of the host's language).
    const char digit = static_cast<char>(named.key.keypadDigit);
    const bool typesDigit = named.key.keypad && k.key.size() == 1 &&
                            (k.key[0] == digit || (digit == '.' && k.key[0] == ','));
    return HostPress(named, k.shift, k.numLock, typesDigit);
  }
  // Ctrl, Alt or the Command key with a key is a shortcut, no character
  // (AltGr, which some systems report as Ctrl+Alt, types one).
  if ((k.ctrl || k.meta || k.alt) && !k.altGraph) return std::nullopt;
  if (std::optional<char32_t> cp = SingleCodePoint(k.key)) return KeyForTyped(*cp, k.shift);
  return std::nullopt;
}

}  // namespace spin
