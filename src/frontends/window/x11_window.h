// What the X display knows of a window that SDL does not tell. Apart from
// the rest of the window code, which Xlib's macros (None, Bool...) would
// trouble.
#pragma once

#include <SDL.h>

namespace spin {

// The window is on an X display where no window manager runs: nothing acts
// on a request for fullscreen, and SDL takes the window for as large as it
// asked. False on other video drivers, or when it cannot be told.
bool WithoutWindowManager(SDL_Window* window);

}  // namespace spin
