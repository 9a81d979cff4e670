// An SDL surface as the picture scaler's target.
#pragma once

#include <SDL.h>

#include "machine/picture_fit.h"
#include "machine/picture_scaler.h"

namespace spin {

// Pixels the scaler can write straight into: 32 bits, 8-bit channels.
inline bool Direct(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->palette == nullptr && f->Rloss == 0 && f->Gloss == 0 &&
         f->Bloss == 0;
}

// The pixels of `surface`, which must be Direct(); locked, where SDL wants
// it, while a SurfaceLock lives.
inline PixelTarget SurfaceTarget(SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  return PixelTarget{static_cast<uint8_t*>(surface->pixels),
                     surface->w,
                     surface->h,
                     surface->pitch,
                     f->Rshift,
                     f->Gshift,
                     f->Bshift,
                     f->Amask};
}

struct SurfaceLock {
  SDL_Surface* s;
  explicit SurfaceLock(SDL_Surface* surface) : s(surface) {
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  }
  ~SurfaceLock() {
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
};

inline SDL_Rect ToSdl(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

}  // namespace spin
