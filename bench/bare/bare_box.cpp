// The floor for the window's frames: a bare SDL2 program that does the least
// a spin's frame needs, and nothing else. Each frame, at the wheel's pace,
// it writes every pixel of one square box (the wheel's, 290 x 290 on the
// 640 x 480 picture) and puts that box into the window, through the same
// path as the game's window (the X11 driver's shared-memory surface). Its
// frames are counted as the game's are (frame_counter.h), so
// bench/window_frames.sh measures both alike.
//
// With --sound-samples N it also keeps a sound device open the whole time,
// as the game opens its own (44,100 Hz, mono, 16-bit, buffers of N
// samples), its callback writing silence: the floor for the game's sound.
//
//   bare_box [--width W] [--height H] [--box SIDE] [--frame-ms MS] [--sound-samples N]
// runs until the window is closed or the program is ended (SIGTERM).
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/window/frame_counter.h"

namespace {

struct Options {
  int width = 640;
  int height = 480;
  int box = 290;
  int frameMs = 40;      // the wheel's step
  int soundSamples = 0;  // no sound device
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (value <= 0) return false;
    if (std::strcmp(argv[i], "--width") == 0)
      o->width = value;
    else if (std::strcmp(argv[i], "--height") == 0)
      o->height = value;
    else if (std::strcmp(argv[i], "--box") == 0)
      o->box = value;
    else if (std::strcmp(argv[i], "--frame-ms") == 0)
      o->frameMs = value;
    else if (std::strcmp(argv[i], "--sound-samples") == 0)
      o->soundSamples = value;
    else
      return false;
  }
  return argc % 2 == 1 && o->box <= o->width && o->box <= o->height;
}

// The box in one of five colourings, as the wheel turns through its palette
// frames: every pixel written.
void DrawBox(SDL_Surface* surface, const SDL_Rect& box, int frame) {
  std::array<uint32_t, 5> colours{};
  for (int i = 0; i < 5; ++i)
    colours[i] = SDL_MapRGB(surface->format, static_cast<uint8_t>(50 * ((i + frame) % 5)), 170,
                            static_cast<uint8_t>(255 - 50 * ((i + frame) % 5)));
  SDL_LockSurface(surface);
  for (int y = 0; y < box.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            (box.y + y) * surface->pitch) +
                box.x;
    for (int x = 0; x < box.w; ++x) row[x] = colours[static_cast<unsigned>(x / 24 + y / 24) % 5];
  }
  SDL_UnlockSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fputs(
        "usage: bare_box [--width W] [--height H] [--box SIDE] [--frame-ms MS] "
        "[--sound-samples N]\n",
        stderr);
    return 2;
  }
  // As the game's window does on X11: the surface through shared memory,
  // no texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_box: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare box", 0, 0, o.width, o.height, SDL_WINDOW_BORDERLESS);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    std::fprintf(stderr, "bare_box: no 32-bit window surface: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  if (o.soundSamples > 0) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(o.soundSamples);
    want.callback = [](void*, Uint8* stream, int bytes) { std::memset(stream, 0, bytes); };
    SDL_AudioDeviceID device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
      device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
      std::fprintf(stderr, "bare_box: no sound device: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
    SDL_PauseAudioDevice(device, 0);  // closed by SDL_Quit
  }
  spin::FrameCounterFile counter = spin::FrameCounterFile::FromEnvironment();

  const SDL_Rect box{(o.width - o.box) / 2, (o.height - o.box) / 2, o.box, o.box};
  const uint64_t start = SDL_GetTicks64();
  for (uint64_t frame = 0;; ++frame) {
    // One wait a frame, which takes the display's events as it ends.
    for (;;) {
      const uint64_t now = SDL_GetTicks64(), due = start + frame * o.frameMs;
      SDL_Event e;
      const int ms = now >= due ? 0 : static_cast<int>(due - now);
      if (SDL_WaitEventTimeout(&e, ms) == 0) break;
      if (e.type == SDL_QUIT) {
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
      }
    }
    DrawBox(surface, box, static_cast<int>(frame % 5));
    SDL_UpdateWindowSurfaceRects(window, &box, 1);
    counter.Store(frame + 1);
  }
}
