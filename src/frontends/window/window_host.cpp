#include "frontends/window/window_host.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "frontends/window/audio_output.h"
#include "frontends/window/window_icon.h"
#include "frontends/window/window_keys.h"
#include "frontends/window/window_notice.h"
#include "frontends/window/window_surface.h"
#include "frontends/window/x11_window.h"
#include "machine/keys.h"
#include "machine/time_of_day.h"
#include "machine/utf8.h"

namespace spin {

namespace {

// Room left on the desktop for the window's title bar when the scale is chosen.
constexpr int kTitleBarAllowance = 64;

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// SDL itself: started by the first window, stopped after the last object.
struct SdlVideo {
  bool started = false;
  ~SdlVideo() {
    if (started) SDL_Quit();
  }
};

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// Decodes UTF-8 text into code points; a malformed byte stands for itself.
template <typename F>
void ForEachCodePoint(std::string_view text, F&& f) {
  while (!text.empty()) {
    const Utf8Char c = DecodeUtf8(text);
    f(c.codePoint);
    text.remove_prefix(c.length);
  }
}

}  // namespace

// For builds with the leak checker: the D-Bus library that SDL starts keeps
// a buffer to the end of the process when it finds no session bus (as on a
// test machine with a virtual display). Not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

std::string NoDisplayMessage() {
  return "No display is available; to run without a window use: "
         "spinword --headless --keys FILE ...";
}

struct WindowHost::Sdl {
  // First in, last out: it takes the X server's errors from before SDL
  // starts until after SDL has closed its connections.
  XErrorCatcher xErrors;
  SdlVideo video;
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  // Where the picture is put together when the window's own pixels are not
  // of a kind ScaleInto writes; copied over with conversion.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> canvas;
  // The window surface last drawn into: a new one (after a resize) needs all
  // of the picture.
  SDL_Surface* shown = nullptr;
  int shownWidth = 0, shownHeight = 0;
};

WindowHost::WindowHost(OpenKey) : sdl_(std::make_unique<Sdl>()) {}

WindowHost::~WindowHost() {
  // What goes wrong on the X display from here on is the window's going.
  sdl_->xErrors.Closing();
  // The sound device goes before SDL itself.
  audio_.reset();
}

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string* error) {
#if defined(__unix__) && !defined(__APPLE__)
  // Without a display server SDL may still find a console or offscreen
  // driver; unless one is asked for by name, there is no window to show.
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    *error = NoDisplayMessage();
    return nullptr;
  }
#endif
  auto host = std::make_unique<WindowHost>(OpenKey{});
  Sdl& sdl = *host->sdl_;
  // People leave the game at a question; the screen saver may come on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A window among others: the desktop keeps its compositing.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = NoDisplayMessage();
    return nullptr;
  }
  sdl.video.started = true;
  // The window is drawn by the processor, mostly a few pixels at a time (the
  // cursor's blink); X11's shared memory takes such small updates as they
  // are, where a texture would be sent whole every time.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  const int asked = std::max(options.scale, 1);
  WindowSize size{kPixelWidth * asked, kPixelHeight * asked};
  SDL_Rect desk{};
  if (SDL_GetDisplayUsableBounds(0, &desk) == 0 || SDL_GetDisplayBounds(0, &desk) == 0) {
    bool clamped = false;
    size = OpeningSize(options.scale, desk.w, desk.h - kTitleBarAllowance, &clamped);
    if (clamped)
      std::cerr << "spinword: a window at --scale " << options.scale << " is larger than the "
                << desk.w << " x " << desk.h << " desktop; it opens at " << size.w << " x "
                << size.h << ", the largest size that fits\n";
  }
  // Fullscreen comes after: without a window manager it is made by hand.
  sdl.window.reset(SDL_CreateWindow("SPINWORD", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    size.w, size.h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!sdl.window) {
    *error = std::string("The window cannot be opened: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(sdl.window.get(), kPixelWidth / 2, kPixelHeight / 2);
  host->xEvents_ = std::make_unique<XEventWait>(sdl.window.get());
  // The game's wheel for the desktop's task bar and switcher (_NET_WM_ICON).
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(kWindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
          kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(sdl.window.get(), icon);
    SDL_FreeSurface(icon);
  }
  if (options.fullscreen) host->SetFullscreen(true);
  // Black until the program shows its first screen.
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window.get());
  if (!surface) {
    *error = std::string("The window cannot be drawn in: ") + SDL_GetError();
    return nullptr;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(sdl.window.get());
  SDL_StartTextInput();

  // The clock starts now: the performance counter for intervals, the time of
  // day for the program's clock.
  host->startTimeOfDay_ = TimeOfDayNow();
  host->startCounter_ = SDL_GetPerformanceCounter();
  host->counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
  host->frameCounter_ = FrameCounterFile::FromEnvironment();

  if (!options.mute) {
    const uint64_t start = host->startCounter_;
    const double frequency = host->counterFrequency_;
    std::string audioError;
    host->audio_ = AudioOutput::Open(
        host->synth_,
        [start, frequency] {
          return static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
        },
        &audioError);
    if (!host->audio_)
      std::cerr << "spinword: no sound device (" << audioError << "); playing without sound\n";
  }
  return host;
}

double WindowHost::Elapsed() {
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

bool WindowHost::Fullscreen() const {
  return coversDisplay_ || (SDL_GetWindowFlags(sdl_->window.get()) &
                            SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

SDL_Window* WindowHost::Window() const { return sdl_->window.get(); }

bool WindowHost::SoundDeviceOpen() const { return audio_ && audio_->Running(); }

void WindowHost::SetFullscreen(bool full) {
  SDL_Window* window = sdl_->window.get();
  if (full == Fullscreen()) return;
  SDL_Rect display{};
  if (full && WithoutWindowManager(window) &&
      SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) == 0) {
    // Nobody would act on SDL's request: SDL would draw for the whole
    // display into the window as it stayed.
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    coversDisplay_ = true;
  } else if (!full && coversDisplay_) {
    SDL_SetWindowSize(window, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    coversDisplay_ = false;
  } else {
    SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  stale_ = true;
}

bool WindowHost::Show(std::optional<PixelArea> area) {
  Sdl& sdl = *sdl_;
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window.get());
  if (!surface || surface->w <= 0 || surface->h <= 0) return false;
  if (surface != sdl.shown || surface->w != sdl.shownWidth || surface->h != sdl.shownHeight ||
      (area && *area == PixelArea{0, 0, picture_.width(), picture_.height()}))
    area.reset();
  SDL_Surface* target = surface;
  if (!Direct(surface->format)) {
    if (!sdl.canvas || sdl.canvas->w != surface->w || sdl.canvas->h != surface->h)
      sdl.canvas.reset(
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888));
    if (!sdl.canvas) return false;
    target = sdl.canvas.get();
  }
  // The text mode's 400 rows fill the same 4:3 picture as the graphics mode's 480.
  const Viewport v = FitScreen(surface->w, surface->h);
  PixelRect region{0, 0, surface->w, surface->h};
  if (area) {
    region = WindowRegion(*area, v, picture_.height());
  } else {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  }
  std::vector<SDL_Rect> drawn{ToSdl(region)};
  {
    const SurfaceLock lock(target);
    const PixelTarget pixels = SurfaceTarget(target);
    scaler_.Draw(picture_, v, pixels, region);
    // The notice over it, drawn again whole each time.
    if (NoticeShown()) {
      const PixelRect notice = NoticeRect(v);
      ScaleInto(notice_, notice, pixels, notice);
      drawn.push_back(ToSdl(notice));
    }
  }
  const SDL_Rect window{0, 0, surface->w, surface->h};
  std::vector<SDL_Rect> shown;
  for (const SDL_Rect& rect : drawn) {
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&rect, &window, &clipped)) continue;
    if (target != surface) {
      SDL_Rect to = clipped;
      SDL_BlitSurface(target, &clipped, surface, &to);
    }
    shown.push_back(clipped);
  }
  if (!shown.empty())
    SDL_UpdateWindowSurfaceRects(sdl.window.get(), shown.data(), static_cast<int>(shown.size()));
  sdl.shown = surface;
  sdl.shownWidth = surface->w;
  sdl.shownHeight = surface->h;
  return true;
}

void WindowHost::ShowNotice(const std::string& text, double seconds) {
  notice_ = NoticePicture(text);
  noticeUntil_ = seconds == kForever ? kForever : Elapsed() + seconds;
  stale_ = true;
}

PixelRect WindowHost::NoticeRect(const Viewport& v) const {
  // As tall as its rows would be on the picture, at the picture's foot.
  const int height = picture_.height() > 0 ? picture_.height() : kPixelHeight;
  const int h = std::min(v.h, notice_.height * v.h / height);
  return PixelRect{v.x, v.y + v.h - h, v.w, h};
}

void WindowHost::Present(const Machine& machine) {
  if (NoticeShown() && Elapsed() >= noticeUntil_) {
    notice_ = RgbImage{};
    stale_ = true;
  }
  const Screen& screen = machine.screen;
  const bool cursorOn =
      screen.mode == ScreenMode::Text && screen.cursorVisible && CursorBlinkOn(Elapsed());
  const std::optional<PixelArea> area = picture_.Update(screen, cursorOn);
  if (!area && !stale_) return;
  // A window that lost what it showed (resized, exposed) gets all of it.
  if (!Show(stale_ ? std::nullopt : area)) {
    stale_ = true;
    return;
  }
  stale_ = false;
  frameCounter_.Store(++framesDrawn_);
}

void WindowHost::HandleEvent(Machine& machine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: throw RunEnded{};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw RunEnded{};
      stale_ = true;  // resized, exposed, restored...
      break;
    case SDL_KEYDOWN: {
      if (stopOnAnyKey_) throw RunEnded{};
      const uint16_t mod = e.key.keysym.mod;
      // Ctrl+Q (the letter as the layout has it; not AltGr, which some
      // layouts report as Ctrl with Alt) ends the program from any screen.
      if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && e.key.keysym.sym == SDLK_q) throw RunEnded{};
      textShift_ = (mod & KMOD_SHIFT) != 0;
      textAlt_ = (mod & KMOD_LALT) != 0;
      const KeyDownResult r = KeyFromKeyDown(e.key.keysym.scancode, mod);
      keypadTextFollows_ = r.keypad;
      if (r.action == KeyDownAction::ToggleFullscreen) {
        if (!e.key.repeat) SetFullscreen(!Fullscreen());
      } else if (r.action == KeyDownAction::Key) {
        machine.keyboard.Press(r.key);
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (stopOnAnyKey_) throw RunEnded{};
      ForEachCodePoint(e.text.text, [&](char32_t cp) {
        if (keypadTextFollows_) {
          keypadTextFollows_ = false;  // the keypad key, already taken
          return;
        }
        if (textAlt_) return;  // Alt with a key is no character
        if (std::optional<PhysicalKey> key = KeyForTyped(cp, textShift_))
          machine.keyboard.Press(*key);
      });
      break;
    default: break;
  }
}

void WindowHost::DrainEvents(Machine& machine) {
  // SDL_PollEvent would ask the display again for every event it returns.
  if (pumpDue_) SDL_PumpEvents();
  pumpDue_ = true;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    HandleEvent(machine, e);
}

void WindowHost::SleepForEvents(Machine& machine, int ms) {
  // A frame's sleep on X11 watches the display's connection, and SDL looks
  // at the display only when it has sent something.
  if (ms >= 0 && xEvents_ && xEvents_->Usable()) {
    pumpDue_ = xEvents_->Wait(ms);
    return;
  }
  SDL_Event e;
  if ((ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms)) != 0) {
    HandleEvent(machine, e);
    return;
  }
  // A wait that ran out has just asked the display, and found nothing.
  pumpDue_ = false;
}

void WindowHost::BeforeKeyRead(Machine& machine) {
  DrainEvents(machine);
  Present(machine);
}

void WindowHost::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  const Keyboard& keyboard = machine.keyboard;
  const uint64_t pressedBefore = keyboard.keysPressed;
  for (;;) {
    DrainEvents(machine);
    Present(machine);
    const double now = Elapsed();
    // The sound device closes a while after nothing more can sound.
    double quiet = kForever;
    if (audio_ && audio_->Running()) {
      quiet = synth_.End() + kSoundIdleSeconds;
      if (now >= quiet) {
        audio_->Suspend();
        synth_.Forget(now);
        quiet = kForever;
      }
    }
    if (wakeOnKey && keyboard.keysPressed != pressedBefore) return;
    if (now >= until) return;
    // The sound's next turn is the moment the sound device can be closed; an
    // event wakes the sleep.
    // The notice's end wakes it too, to take the notice away.
    const double next = NoticeShown() ? std::min(quiet, noticeUntil_) : quiet;
    const int ms = SleepMilliseconds(now, NextWake(machine.screen, now, until, next));
    SleepForEvents(machine, ms);
  }
}

void WindowHost::WaitForKey(Machine& machine) {
  const Keyboard& keyboard = machine.keyboard;
  const uint64_t pressedBefore = keyboard.keysPressed;
  try {
    while (keyboard.keysPressed == pressedBefore && !keyboard.AnyPending())
      WaitUntil(machine, Elapsed() + 60, true);
  } catch (const RunEnded&) {
    // The window was closed.
  }
}

void WindowHost::PlayTone(const ToneEvent& tone) {
  if (!audio_) return;
  synth_.Add(tone);
  audio_->Resume();
}

void WindowHost::StopSound(double at) {
  if (audio_) synth_.StopAfter(at);
}

void WindowHost::Click(double at) {
  if (!audio_) return;
  synth_.Click(at);
  audio_->Resume();
}

}  // namespace spin
