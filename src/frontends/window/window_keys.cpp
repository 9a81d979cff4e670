/*
 * Turns an SDL key-down into one of three outcomes: a fullscreen toggle for Alt with either Enter,
 * a PC key found by name through the table below, or nothing for keys left to the text events. The
 * table's names are checked while compiling, so each lookup by index succeeds.
 */
#include "frontends/window/window_keys.h"

#include <string_view>

#include "machine/keys.h"

namespace spin {

namespace {

// The host's keys that type no printable character, by the PC key's name.
struct SdlKey {
  SDL_Scancode code;
  std::string_view name;
};
constexpr SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_ESCAPE, "Esc"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_INSERT, "Ins"},
    {SDL_SCANCODE_DELETE, "Del"},
    {SDL_SCANCODE_KP_8, "KP_Up"},
    {SDL_SCANCODE_KP_2, "KP_Down"},
    {SDL_SCANCODE_KP_4, "KP_Left"},
    {SDL_SCANCODE_KP_6, "KP_Right"},
    {SDL_SCANCODE_KP_9, "KP_PgUp"},
    {SDL_SCANCODE_KP_3, "KP_PgDn"},
    {SDL_SCANCODE_KP_7, "KP_Home"},
    {SDL_SCANCODE_KP_1, "KP_End"},
    {SDL_SCANCODE_KP_5, "KP_5"},
    {SDL_SCANCODE_KP_0, "KP_Ins"},
    {SDL_SCANCODE_KP_PERIOD, "KP_Del"},
    {SDL_SCANCODE_KP_ENTER, "KP_Enter"},
};
// Fails the build if any name here is not a named key, which lets KeyFromKeyDown index kNamedKeys
// without checking for -1.
static_assert([] {
  for (const SdlKey& k : kSdlKeys)
    if (NamedKeyIndex(k.name) < 0) return false;
  return true;
}());

}  // namespace

KeyDownResult KeyFromKeyDown(SDL_Scancode code, uint16_t mod) {
  KeyDownResult r;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;
  // Checked before the table, so Alt+Enter never reaches the machine as an Enter press.
  if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
    r.action = KeyDownAction::ToggleFullscreen;
    return r;
  }
  for (const SdlKey& k : kSdlKeys) {
    if (k.code != code) continue;
    const NamedKey& named = kNamedKeys[NamedKeyIndex(k.name)];
    r.action = KeyDownAction::Key;
    r.keypad = named.key.keypad;
    // SDL does not say what a keypad key types: its digit under the host's
    // Num Lock, unless Shift gives the cursor function back.
    r.key = HostPress(named, shift, numLock, numLock && !shift);
    return r;
  }
  // Any other scancode, such as a letter's, gives None: its character comes from the text event
  // instead.
  return r;
}

}  // namespace spin
