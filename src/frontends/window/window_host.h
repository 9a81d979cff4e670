// The window frontend: the machine's screen in an SDL window, the keyboard
// from the window's key events, the clock from the performance counter and
// the speaker through the sound device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontends/window/window_options.h"
#include "machine/host.h"
#include "machine/render.h"
#include "machine/synth.h"

namespace spin {

class AudioOutput;

// The sentence shown when there is no display to open a window on.
std::string NoDisplayMessage();

// Where the 640 x 480 picture goes in a drawable area of the given size,
// centred: the largest 4:3 picture the area holds (a fullscreen desktop, a
// resized window), or a whole multiple of 640 x 480 that comes within a
// sixteenth of it, whose pixels are then exact copies.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Viewport&) const = default;
};
Viewport FitScreen(int areaWidth, int areaHeight);

// Puts the 640 x 480 (or 640 x 400) picture into a window's pixels, a
// surface of 32-bit pixels with 8-bit channels. Enlarged, each target pixel
// takes the image pixels under it by the share of its area each covers, as if
// the image were enlarged by a whole multiple and then reduced smoothly:
// whole multiples stay exact copies, other sizes stay sharp with at most one
// blended pixel at the edge between two image pixels, and the 400 rows of the
// text mode stretched to 4:3 stay even. Shrunk, each target pixel takes the
// image pixel under its centre.
//
// What each target pixel takes (its taps) is worked out once for a window
// size and kept; each image row is spread across once and copied to the
// target rows that take it alone.
class PictureScaler {
 public:
  // Draws the part of `image` that falls inside `region` into `viewport` of
  // `target`.
  void Draw(const RgbImage& image, const Viewport& viewport, SDL_Surface* target,
            const SDL_Rect& region);
  // The same for a shown picture: at a whole multiple straight from its
  // colour indices through a table of the window's pixel for each, the
  // copies of a row copied; at other sizes from its RGB.
  void Draw(const ShownPicture& picture, const Viewport& viewport, SDL_Surface* target,
            const SDL_Rect& region);

 private:
  // What one target pixel takes from the image along one axis: the image
  // pixel `first` for `share` 256ths of it and `second` for the rest.
  struct Tap {
    int first = 0, second = 0;
    int share = 256;
  };
  static std::vector<Tap> Taps(int viewSize, int imageSize);
  // The taps of every target column and row of `viewport` over an image of
  // the given size.
  void Prepare(const Viewport& viewport, int imageWidth, int imageHeight);
  // Image row `row` spread across target columns [x0, x0 + n): for each of
  // red, green and blue in turn, n sums in 256ths. Keeps the last two rows
  // spread for this drawing, and `keep` among them.
  const uint16_t* Across(const RgbImage& image, int row, int x0, int n, int keep);

  Viewport tapsView_;
  int tapsWidth_ = 0, tapsHeight_ = 0;
  std::vector<Tap> columns_, rows_;
  int acrossRow_[2] = {-1, -1};
  std::vector<uint16_t> across_[2];
};

// Draws with a scaler of its own (its taps worked out for this drawing).
void ScaleInto(const RgbImage& image, const Viewport& viewport, SDL_Surface* target,
               const SDL_Rect& region);

// The window's pixels that show `area` of a picture `imageHeight` rows high
// in `viewport` (with a pixel to spare on every side for the blended ones).
SDL_Rect WindowRegion(const PixelArea& area, const Viewport& viewport, int imageHeight);

// The size a window opens at on a desktop area of the given size. A scale
// asked for (1-16) is that whole multiple of 640 x 480 when it fits.
// Without one (0), or when it does not fit (`clamped` tells), the largest
// 4:3 size that fits, or a whole multiple that comes within a sixteenth of
// it (as FitScreen would show it), never below 320 x 240.
struct WindowSize {
  int w = 0, h = 0;
  bool operator==(const WindowSize&) const = default;
};
WindowSize OpeningSize(int requested, int desktopWidth, int desktopHeight, bool* clamped);

// The keyboard: SDL's key events as the PC keyboard's keys. Keys that type a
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

class WindowHost : public Host {
 public:
  // Opens the window, and the sound device unless muted (a missing sound
  // device only means silence). Returns nullptr and sets `error` when no
  // window can be opened.
  static std::unique_ptr<WindowHost> Open(const WindowOptions& options, std::string* error);
  ~WindowHost() override;

  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  double Elapsed() override;
  double StartTimeOfDay() override { return startTimeOfDay_; }
  void Present(const Machine& machine) override;
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;
  void PlayTone(const ToneEvent& tone) override;
  void StopSound(double at) override;
  void Click(double at) override;

  // Keeps the window showing the machine's screen until a key is pressed or
  // the window is closed: for a program that has ended with a message.
  void WaitForKey(Machine& machine);

  // From now on any key ends the run (at once, as closing the window does):
  // for a recording watched in the window, whose keys are the recording's.
  void StopOnAnyKey() { stopOnAnyKey_ = true; }

  // Shows `text` across the foot of the picture for `seconds` (kForever: as
  // long as the window stays): what the player must know at once, such as
  // a recording that cannot be written. It is the window's, drawn over the
  // picture; the program's screen stays as it is.
  void ShowNotice(const std::string& text, double seconds);
  bool NoticeShown() const { return !notice_.rgb.empty(); }

  // How many pictures have been drawn into the window.
  uint64_t FramesDrawn() const { return framesDrawn_; }
  bool Fullscreen() const;
  SDL_Window* Window() const;
  bool SoundOn() const { return audio_ != nullptr; }
  // The sound device is open (it is closed while nothing sounds).
  bool SoundDeviceOpen() const;

 private:
  struct Sdl;  // the SDL objects, released in order
  struct OpenKey {};

 public:
  explicit WindowHost(OpenKey);  // through Open only

 private:
  // Takes every waiting window event without sleeping.
  void DrainEvents(Machine& machine);
  void HandleEvent(Machine& machine, const SDL_Event& event);
  // Fills the screen or goes back to the window. Without a window manager
  // to do it, the window itself is moved and sized over its display, and
  // back.
  void SetFullscreen(bool full);
  // Puts `area` of the picture into the window, or all of it (on black
  // bars) for nothing. Returns false when nothing could be drawn.
  bool Show(std::optional<PixelArea> area);
  // Where the notice goes in a window of this viewport.
  SDL_Rect NoticeRect(const Viewport& v) const;

  std::unique_ptr<Sdl> sdl_;
  ToneSynth synth_;
  std::unique_ptr<AudioOutput> audio_;  // null when muted or without a sound device
  uint64_t startCounter_ = 0;
  double counterFrequency_ = 1;
  double startTimeOfDay_ = 0;

  // What the window shows now.
  ShownPicture picture_;
  PictureScaler scaler_;
  bool stale_ = true;  // the window needs drawing again whatever the screen says
  uint64_t framesDrawn_ = 0;
  // Fullscreen made by hand (no window manager), and the window as it was.
  bool coversDisplay_ = false;
  SDL_Rect windowed_{};

  // The key-down of a keypad key is followed by a text event for its digit
  // (Num Lock on, or Shift held): that text is the same key, not another.
  bool keypadTextFollows_ = false;
  bool textShift_ = false;  // Shift as it was at the last key-down
  bool textAlt_ = false;    // Alt as it was at the last key-down
  bool stopOnAnyKey_ = false;
  // The notice's picture, 640 pixels wide, and when it goes.
  RgbImage notice_;
  double noticeUntil_ = 0;
};

// A notice's picture: `text` in lines of up to 78 characters, white on red,
// 640 pixels wide. Characters outside ASCII show as '?'.
RgbImage NoticePicture(const std::string& text);

}  // namespace spin
