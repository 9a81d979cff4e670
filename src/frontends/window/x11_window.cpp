#include "frontends/window/x11_window.h"

#include <SDL_syswm.h>

#include <string_view>

namespace spin {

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

}  // namespace spin
