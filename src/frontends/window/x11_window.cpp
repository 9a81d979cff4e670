#include "frontends/window/x11_window.h"

#include <SDL_syswm.h>

#if defined(__unix__)
#include <poll.h>
#endif

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace spin {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandlerFn = ErrorHandler (*)(ErrorHandler);
using GetErrorTextFn = int (*)(Display*, int, char*, int);
using GetErrorDatabaseTextFn = int (*)(Display*, const char*, const char*, const char*, char*, int);

// Xlib's functions for the handler, and whether the window is closing. One
// window at a time.
std::atomic<GetErrorTextFn> getErrorText{nullptr};
std::atomic<GetErrorDatabaseTextFn> getErrorDatabaseText{nullptr};
std::atomic<bool> closing{false};

// The kinds of error said so far (error and request codes): a drawing that
// fails fails again at every blink of the cursor, and is said once.
std::mutex saidLock;
std::set<std::pair<int, int>> said;

// Xlib calls it with the error, on the thread that read it; it may not talk
// to the server, only look its words up. Returning lets Xlib go on.
int SayXError(Display* display, XErrorEvent* error) {
  if (closing.load()) return 0;
  {
    const std::lock_guard<std::mutex> hold(saidLock);
    if (!said.insert({error->error_code, error->request_code}).second) return 0;
  }
  char what[160] = "an error";
  char request[80] = "";
  if (GetErrorTextFn text = getErrorText.load())
    text(display, error->error_code, what, sizeof what);
  char number[16];
  std::snprintf(number, sizeof number, "%d", error->request_code);
  char unnamed[32];
  std::snprintf(unnamed, sizeof unnamed, "request %d", error->request_code);
  if (GetErrorDatabaseTextFn lookUp = getErrorDatabaseText.load())
    lookUp(display, "XRequest", number, "", request, sizeof request);
  std::fprintf(stderr, "spinword: the X display refused a request (%s: %s); the game goes on\n",
               request[0] ? request : unnamed, what);
  return 0;
}

}  // namespace
#endif

bool WithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Xlib as SDL has loaded it: nothing more is linked for these calls.
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (xlib == nullptr) return false;
  using InternAtomFn = Atom (*)(Display*, const char*, Bool);
  using GetPropertyFn = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
  using FreeFn = int (*)(void*);
  auto internAtom = reinterpret_cast<InternAtomFn>(SDL_LoadFunction(xlib, "XInternAtom"));
  auto getProperty = reinterpret_cast<GetPropertyFn>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
  auto xFree = reinterpret_cast<FreeFn>(SDL_LoadFunction(xlib, "XFree"));
  bool without = false;
  if (internAtom && getProperty && xFree) {
    // A window manager of today names its check window on the root window.
    Display* display = info.info.x11.display;
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    without = true;
    if (check != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (getProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                      &format, &count, &after, &data) == Success &&
          count == 1)
        without = false;
      if (data) xFree(data);
    }
  }
  SDL_UnloadObject(xlib);
  return without;
#else
  (void)window;
  return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)

XErrorCatcher::XErrorCatcher() {
  // Xlib as SDL will load it: the handler is Xlib's, for every connection.
  xlib_ = SDL_LoadObject("libX11.so.6");
  if (xlib_ == nullptr) {
    SDL_ClearError();
    return;
  }
  auto setHandler =
      reinterpret_cast<SetErrorHandlerFn>(SDL_LoadFunction(xlib_, "XSetErrorHandler"));
  getErrorText = reinterpret_cast<GetErrorTextFn>(SDL_LoadFunction(xlib_, "XGetErrorText"));
  getErrorDatabaseText =
      reinterpret_cast<GetErrorDatabaseTextFn>(SDL_LoadFunction(xlib_, "XGetErrorDatabaseText"));
  closing = false;
  {
    const std::lock_guard<std::mutex> hold(saidLock);
    said.clear();
  }
  // SDL keeps the handler it finds when it starts and hands errors on to it;
  // when it stops it puts that one back, and closes its connections under it.
  if (setHandler) previous_ = reinterpret_cast<void*>(setHandler(SayXError));
}

XErrorCatcher::~XErrorCatcher() {
  if (xlib_ == nullptr) return;
  if (auto setHandler =
          reinterpret_cast<SetErrorHandlerFn>(SDL_LoadFunction(xlib_, "XSetErrorHandler")))
    setHandler(reinterpret_cast<ErrorHandler>(previous_));
  getErrorText = nullptr;
  getErrorDatabaseText = nullptr;
  SDL_UnloadObject(xlib_);
}

void XErrorCatcher::Closing() { closing = true; }

#else

XErrorCatcher::XErrorCatcher() = default;
XErrorCatcher::~XErrorCatcher() = default;
void XErrorCatcher::Closing() {}

#endif

#if defined(SDL_VIDEO_DRIVER_X11) && defined(__unix__)

XEventWait::XEventWait(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  xlib_ = SDL_LoadObject("libX11.so.6");
  if (xlib_ == nullptr) {
    SDL_ClearError();
    return;
  }
  using EventsQueuedFn = int (*)(Display*, int);
  using FlushFn = int (*)(Display*);
  using ConnectionNumberFn = int (*)(Display*);
  auto eventsQueued = reinterpret_cast<EventsQueuedFn>(SDL_LoadFunction(xlib_, "XEventsQueued"));
  auto flush = reinterpret_cast<FlushFn>(SDL_LoadFunction(xlib_, "XFlush"));
  auto connection =
      reinterpret_cast<ConnectionNumberFn>(SDL_LoadFunction(xlib_, "XConnectionNumber"));
  if (!eventsQueued || !flush || !connection) {
    SDL_ClearError();
    return;
  }
  display_ = info.info.x11.display;
  fd_ = connection(info.info.x11.display);
  eventsQueued_ = reinterpret_cast<int (*)(void*, int)>(eventsQueued);
  flush_ = reinterpret_cast<int (*)(void*)>(flush);
}

XEventWait::~XEventWait() {
  if (xlib_ != nullptr) SDL_UnloadObject(xlib_);
}

bool XEventWait::Wait(int ms) {
  if (eventsQueued_(display_, QueuedAlready) > 0) return true;
  flush_(display_);  // what was asked of the display goes before the sleep
  pollfd connection{fd_, POLLIN, 0};
  // Readable, or a signal (SDL makes it an event when it next looks).
  return poll(&connection, 1, ms) != 0;
}

#else

XEventWait::XEventWait(SDL_Window*) {}
XEventWait::~XEventWait() = default;
bool XEventWait::Wait(int) { return true; }

#endif

}  // namespace spin
