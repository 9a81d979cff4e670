// The window's keyboard: SDL's key events as the PC keyboard's keys.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "machine/machine.h"

namespace spin {

// Keys that type a
// printable character come from the text events, so that the host's keyboard
// layout holds; the others from the key-down events.
// `mod` is the SDL modifier state of the key-down event.
enum class KeyDownAction { None, Key, ToggleFullscreen };
struct KeyDownResult {
  KeyDownAction action = KeyDownAction::None;
  PhysicalKey key;
  bool keypad = false;  // a keypad key: the text event that follows it is not a key of its own
};
KeyDownResult KeyFromKeyDown(SDL_Scancode code, uint16_t mod);

}  // namespace spin
