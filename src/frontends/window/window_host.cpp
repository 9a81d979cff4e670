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
#include "machine/font.h"
#include "machine/keys.h"
#include "machine/time_of_day.h"
#include "frontends/window/x11_window.h"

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
static_assert([] {
  for (const SdlKey& k : kSdlKeys)
    if (NamedKeyIndex(k.name) < 0) return false;
  return true;
}());

// Decodes UTF-8 text into code points; a malformed byte stands for itself.
template <typename F>
void ForEachCodePoint(const char* text, F&& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t cp = *p;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= 0x3F >> extra;
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    f(cp);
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

Viewport FitScreen(int areaWidth, int areaHeight) {
  Viewport v;
  if (areaWidth * 3 <= areaHeight * 4) {
    v.w = areaWidth;
    v.h = areaWidth * 3 / 4;
  } else {
    v.h = areaHeight;
    v.w = areaHeight * 4 / 3;
  }
  // A whole multiple nearly as large is worth its thin bars: every pixel exact.
  const int scale = std::min(areaWidth / kPixelWidth, areaHeight / kPixelHeight);
  if (scale >= 1 && kPixelHeight * scale * 16 >= v.h * 15) {
    v.w = kPixelWidth * scale;
    v.h = kPixelHeight * scale;
  }
  v.x = (areaWidth - v.w) / 2;
  v.y = (areaHeight - v.h) / 2;
  return v;
}

WindowSize OpeningSize(int requested, int desktopWidth, int desktopHeight, bool* clamped) {
  const int fits = std::max(1, std::min(desktopWidth / kPixelWidth, desktopHeight / kPixelHeight));
  *clamped = requested > fits;
  if (requested > 0 && !*clamped)
    return WindowSize{kPixelWidth * requested, kPixelHeight * requested};
  // A scale larger than the desktop gives way to the size a window opens at
  // without one: never smaller than the largest whole multiple that fits.
  const Viewport v =
      FitScreen(std::max(desktopWidth, kPixelWidth / 2), std::max(desktopHeight, kPixelHeight / 2));
  return WindowSize{v.w, v.h};
}

KeyDownResult KeyFromKeyDown(SDL_Scancode code, uint16_t mod) {
  KeyDownResult r;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;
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
  return r;
}

namespace {

// Pixels ScaleInto can write straight into.
bool Direct(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->palette == nullptr && f->Rloss == 0 && f->Gloss == 0 &&
         f->Bloss == 0;
}

// A target's pixel from its channels, its format's fields taken once (kept
// apart from the pixels being written, so loops need not read them again).
struct Packer {
  uint32_t rShift, gShift, bShift, alpha;
  explicit Packer(const SDL_PixelFormat* f)
      : rShift(f->Rshift), gShift(f->Gshift), bShift(f->Bshift), alpha(f->Amask) {}
  uint32_t operator()(uint32_t r, uint32_t g, uint32_t b) const {
    return r << rShift | g << gShift | b << bShift | alpha;
  }
};

uint32_t* TargetRow(SDL_Surface* target, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                     static_cast<size_t>(y) * target->pitch);
}

// The target pixels [x0, x1) x [y0, y1) of `region` that lie in the viewport
// and the target.
struct Clip {
  int x0, x1, y0, y1;
  Clip(const Viewport& v, const SDL_Surface* target, const SDL_Rect& region)
      : x0(std::max({region.x, v.x, 0})),
        x1(std::min({region.x + region.w, v.x + v.w, target->w})),
        y0(std::max({region.y, v.y, 0})),
        y1(std::min({region.y + region.h, v.y + v.h, target->h})) {}
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

struct SurfaceLock {
  SDL_Surface* s;
  explicit SurfaceLock(SDL_Surface* surface) : s(surface) {
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  }
  ~SurfaceLock() {
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }
};

// The loops that write a target row, built also for AVX2 where the compiler
// can (its 32-bit multiplies), the processor choosing at the start.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__clang__)
#define SPIN_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef SPIN_ROW_LOOP
#define SPIN_ROW_LOOP
#endif

// A target row that takes one image row alone, from its sums across.
SPIN_ROW_LOOP void PackRow(const uint16_t* sums, int n, Packer pack, uint32_t* out) {
  const uint16_t *red = sums, *green = sums + n, *blue = sums + 2 * n;
  for (int i = 0; i < n; ++i)
    out[i] = pack((red[i] + 128u) >> 8, (green[i] + 128u) >> 8, (blue[i] + 128u) >> 8);
}

// A target row across two image rows, `down0` 256ths from the upper.
SPIN_ROW_LOOP void BlendRows(const uint16_t* upper, const uint16_t* lower, int n, uint32_t down0,
                             Packer pack, uint32_t* out) {
  const uint32_t down1 = 256u - down0;
  for (int i = 0; i < n; ++i) {
    auto channel = [&](int k) {
      return (upper[k * n + i] * down0 + lower[k * n + i] * down1 + 32768u) >> 16;
    };
    out[i] = pack(channel(0), channel(1), channel(2));
  }
}

}  // namespace

SDL_Rect WindowRegion(const PixelArea& area, const Viewport& v, int imageHeight) {
  const int x0 = v.x + area.x0 * v.w / kPixelWidth - 1;
  const int x1 = v.x + (area.x1 * v.w + kPixelWidth - 1) / kPixelWidth + 1;
  const int y0 = v.y + area.y0 * v.h / imageHeight - 1;
  const int y1 = v.y + (area.y1 * v.h + imageHeight - 1) / imageHeight + 1;
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<PictureScaler::Tap> PictureScaler::Taps(int viewSize, int imageSize) {
  std::vector<Tap> taps(static_cast<size_t>(viewSize));
  const int64_t size = imageSize;
  for (int t = 0; t < viewSize; ++t) {
    // The target pixel covers image pixels [a, b), in units of 1/viewSize of one.
    const int64_t a = static_cast<int64_t>(t) * size;
    const int64_t b = a + size;
    Tap& tap = taps[t];
    int64_t first = a / viewSize;
    int64_t second = (b - 1) / viewSize;
    if (second != first) {
      if (size >= viewSize) {
        first = second = (a + b) / 2 / viewSize;  // shrunk: the pixel under the centre
      } else {
        tap.share = static_cast<int>((((first + 1) * viewSize - a) * 256 + size / 2) / size);
      }
    }
    tap.first = static_cast<int>(first);
    tap.second = static_cast<int>(std::min(second, size - 1));
  }
  return taps;
}

void PictureScaler::Prepare(const Viewport& v, int imageWidth, int imageHeight) {
  if (v == tapsView_ && imageWidth == tapsWidth_ && imageHeight == tapsHeight_) return;
  columns_ = Taps(v.w, imageWidth);
  for (Tap& c : columns_) {  // as byte offsets into a row
    c.first *= 3;
    c.second *= 3;
  }
  rows_ = Taps(v.h, imageHeight);
  tapsView_ = v;
  tapsWidth_ = imageWidth;
  tapsHeight_ = imageHeight;
}

const uint16_t* PictureScaler::Across(const RgbImage& image, int row, int x0, int n, int keep) {
  for (int k = 0; k < 2; ++k)
    if (acrossRow_[k] == row) return across_[k].data();
  const int k = acrossRow_[0] == keep ? 1 : 0;
  acrossRow_[k] = row;
  std::vector<uint16_t>& sums = across_[k];
  sums.resize(static_cast<size_t>(n) * 3);
  uint16_t* red = sums.data();
  uint16_t* green = red + n;
  uint16_t* blue = green + n;
  const uint8_t* p = &image.rgb[static_cast<size_t>(row) * image.width * 3];
  const Tap* columns = &columns_[static_cast<size_t>(x0 - tapsView_.x)];
  if (row + 1 < image.height) {
    // A pixel's three bytes read as four (the fourth is the next pixel's, or
    // the next row's): one load a pixel.
    for (int i = 0; i < n; ++i) {
      const Tap& c = columns[i];
      const uint32_t a0 = static_cast<uint32_t>(c.share), a1 = 256u - a0;
      uint32_t first, second;
      std::memcpy(&first, p + c.first, 4);
      std::memcpy(&second, p + c.second, 4);
      red[i] = static_cast<uint16_t>((first & 0xFF) * a0 + (second & 0xFF) * a1);
      green[i] = static_cast<uint16_t>((first >> 8 & 0xFF) * a0 + (second >> 8 & 0xFF) * a1);
      blue[i] = static_cast<uint16_t>((first >> 16 & 0xFF) * a0 + (second >> 16 & 0xFF) * a1);
    }
    return red;
  }
  for (int i = 0; i < n; ++i) {
    const Tap& c = columns[i];
    const int a0 = c.share, a1 = 256 - c.share;
    red[i] = static_cast<uint16_t>(p[c.first] * a0 + p[c.second] * a1);
    green[i] = static_cast<uint16_t>(p[c.first + 1] * a0 + p[c.second + 1] * a1);
    blue[i] = static_cast<uint16_t>(p[c.first + 2] * a0 + p[c.second + 2] * a1);
  }
  return red;
}

void PictureScaler::Draw(const RgbImage& image, const Viewport& v, SDL_Surface* target,
                         const SDL_Rect& region) {
  const Clip clip(v, target, region);
  if (clip.Empty() || image.width <= 0 || image.height <= 0) return;
  Prepare(v, image.width, image.height);
  const Packer pack(target->format);
  const int x0 = clip.x0, n = clip.x1 - clip.x0;
  acrossRow_[0] = acrossRow_[1] = -1;
  const SurfaceLock lock(target);
  int copyOf = -1;  // the image row the target row above took alone
  for (int y = clip.y0; y < clip.y1; ++y) {
    const Tap& row = rows_[static_cast<size_t>(y - v.y)];
    uint32_t* out = TargetRow(target, y) + x0;
    if (row.share == 256 && row.first == copyOf) {
      std::memcpy(out, TargetRow(target, y - 1) + x0, static_cast<size_t>(n) * 4);
      continue;
    }
    // Across within each of the two rows, then down between them, in
    // 65536ths rounded once.
    const uint16_t* upper = Across(image, row.first, x0, n, -1);
    if (row.share == 256) {
      PackRow(upper, n, pack, out);
      copyOf = row.first;
      continue;
    }
    const uint16_t* lower = Across(image, row.second, x0, n, row.first);
    BlendRows(upper, lower, n, static_cast<uint32_t>(row.share), pack, out);
    copyOf = -1;
  }
}

void PictureScaler::Draw(const ShownPicture& picture, const Viewport& v, SDL_Surface* target,
                         const SDL_Rect& region) {
  const int width = picture.width(), height = picture.height();
  const int k = width > 0 ? v.w / width : 0;
  if (k < 1 || v.w != k * width || v.h != k * height) {
    Draw(picture.image(), v, target, region);
    return;
  }
  const Clip clip(v, target, region);
  if (clip.Empty()) return;
  const Packer pack(target->format);
  uint32_t table[16];
  for (int i = 0; i < 16; ++i) {
    const PackedColor c = picture.palette().colors[i];
    table[i] = pack(Level8(RedOf(c)), Level8(GreenOf(c)), Level8(BlueOf(c)));
  }
  const SurfaceLock lock(target);
  const int n = clip.x1 - clip.x0;
  for (int y = clip.y0; y < clip.y1; ++y) {
    uint32_t* out = TargetRow(target, y) + clip.x0;
    if (y > clip.y0 && (y - v.y) % k != 0) {  // a copy of the row above
      std::memcpy(out, TargetRow(target, y - 1) + clip.x0, static_cast<size_t>(n) * 4);
      continue;
    }
    const uint8_t* in = &picture.indices()[static_cast<size_t>((y - v.y) / k) * width];
    if (k == 1) {
      in += clip.x0 - v.x;
      for (int i = 0; i < n; ++i) out[i] = table[in[i]];
      continue;
    }
    int sx = (clip.x0 - v.x) / k;
    int left = k - (clip.x0 - v.x) % k;  // copies of image pixel sx still to write
    for (int i = 0; i < n;) {
      const uint32_t c = table[in[sx++]];
      for (const int end = std::min(n, i + left); i < end; ++i) out[i] = c;
      left = k;
    }
  }
}

void ScaleInto(const RgbImage& image, const Viewport& v, SDL_Surface* target,
               const SDL_Rect& region) {
  PictureScaler scaler;
  scaler.Draw(image, v, target, region);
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
  SDL_Rect region{0, 0, surface->w, surface->h};
  if (area) {
    region = WindowRegion(*area, v, picture_.height());
  } else {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  }
  scaler_.Draw(picture_, v, target, region);
  // The notice over it, drawn again whole each time.
  std::vector<SDL_Rect> drawn{region};
  if (NoticeShown()) {
    const SDL_Rect notice = NoticeRect(v);
    ScaleInto(notice_, Viewport{notice.x, notice.y, notice.w, notice.h}, target, notice);
    drawn.push_back(notice);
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

RgbImage NoticePicture(const std::string& text) {
  constexpr size_t kColumns = 78;
  constexpr int kMargin = 4;
  // Words into lines; a word longer than a line is cut.
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at).substr(0, kColumns);
    at = end + 1;
    if (word.empty()) continue;
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > kColumns)
      lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
  }
  RgbImage image;
  image.width = kPixelWidth;
  image.height = static_cast<int>(lines.size()) * 16 + 2 * kMargin;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  const uint8_t paper[] = {0xAA, 0x00, 0x00}, ink[] = {0xFF, 0xFF, 0xFF};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t line = static_cast<size_t>(y - kMargin) / 16;
      const int column = (x - kMargin) / 8;
      bool lit = false;
      if (y >= kMargin && line < lines.size() && x >= kMargin &&
          column < static_cast<int>(kColumns) && static_cast<size_t>(column) < lines[line].size()) {
        const auto c = static_cast<uint8_t>(lines[line][static_cast<size_t>(column)]);
        const uint8_t shown = c >= 0x20 && c < 0x7F ? c : '?';
        lit = (kFont[shown][static_cast<size_t>(y - kMargin) % 16] >> (7 - (x - kMargin) % 8)) & 1;
      }
      const uint8_t* colour = lit ? ink : paper;
      std::memcpy(&image.rgb[(static_cast<size_t>(y) * image.width + x) * 3], colour, 3);
    }
  }
  return image;
}

void WindowHost::ShowNotice(const std::string& text, double seconds) {
  notice_ = NoticePicture(text);
  noticeUntil_ = seconds == kForever ? kForever : Elapsed() + seconds;
  stale_ = true;
}

SDL_Rect WindowHost::NoticeRect(const Viewport& v) const {
  // As tall as its rows would be on the picture, at the picture's foot.
  const int height = picture_.height() > 0 ? picture_.height() : kPixelHeight;
  const int h = std::min(v.h, notice_.height * v.h / height);
  return SDL_Rect{v.x, v.y + v.h - h, v.w, h};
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
  ++framesDrawn_;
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
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(machine, e);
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
    // The sound device closes as soon as nothing more can sound.
    double quiet = kForever;
    if (audio_ && audio_->Running()) {
      quiet = synth_.End() + kSoundTailSeconds;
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
    SDL_Event e;
    if ((ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms)) != 0) HandleEvent(machine, e);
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
