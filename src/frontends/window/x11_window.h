// What the X display knows of a window that SDL does not tell, and how its
// errors are taken. Apart from the rest of the window code, which Xlib's
// macros (None, Bool...) would trouble.
#pragma once

#include <SDL.h>

namespace spin {

// The window is on an X display where no window manager runs: nothing acts
// on a request for fullscreen, and SDL takes the window for as large as it
// asked. False on other video drivers, or when it cannot be told.
bool WithoutWindowManager(SDL_Window* window);

// The errors the X server reports, for the window's life. Xlib's own
// handler ends the process with status 1 at the first one, whatever it is;
// and SDL's X11 driver meets one at many a quit. It talks to the server over
// two connections, and wakes its own wait with an event sent to its window
// over the second; the server may serve the window's destruction on the
// first before that event, which then names a window that is gone, and the
// error is read when SDL closes the second connection.
//
// While one of these lives (from before SDL starts to after it has stopped),
// an error is said on standard error and the program goes on; once the
// window is closing, errors are those of its going and are not the player's
// concern: they are let pass in silence. Nothing is done where Xlib cannot
// be loaded (no X display is used then).
class XErrorCatcher {
 public:
  XErrorCatcher();
  ~XErrorCatcher();
  XErrorCatcher(const XErrorCatcher&) = delete;
  XErrorCatcher& operator=(const XErrorCatcher&) = delete;

  // The window is being closed: errors from now on are not said.
  void Closing();

 private:
  void* xlib_ = nullptr;
  void* previous_ = nullptr;  // the handler before this one, put back at the end
};

// A sleep that looks at the X display once. SDL's own timed wait asks the
// display for events as it starts, again before it sleeps and once more
// after; the program asks once a frame (SDL_PumpEvents) and sleeps here on
// the connection's socket until the display sends something or the time is
// up. Events another thread pushes into SDL's queue do not end this sleep:
// it is for the frames of the program's own clock, a few milliseconds each.
class XEventWait {
 public:
  // For `window` on SDL's X11 driver; elsewhere Usable() is false and SDL's
  // own wait is the one to use.
  explicit XEventWait(SDL_Window* window);
  ~XEventWait();
  XEventWait(const XEventWait&) = delete;
  XEventWait& operator=(const XEventWait&) = delete;

  bool Usable() const { return display_ != nullptr; }
  // Sleeps up to `ms` milliseconds (0 or more) or until the display has
  // sent something, or returns at once when Xlib holds events it has read
  // but SDL has not taken (waiting for a reply reads the events before it).
  // True when there may be events for SDL to take.
  bool Wait(int ms);

 private:
  void* xlib_ = nullptr;
  void* display_ = nullptr;
  int fd_ = -1;
  int (*eventsQueued_)(void*, int) = nullptr;
  int (*flush_)(void*) = nullptr;
};

}  // namespace spin
