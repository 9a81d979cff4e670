// The window frontend: the machine's screen in an SDL window, the keyboard
// from the window's key events, the clock from the performance counter and
// the speaker through the sound device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

// Draws the part of `image` that falls inside `region` into `viewport` of
// `target`, a surface of 32-bit pixels with 8-bit channels. Enlarged, each
// target pixel takes the image pixels under it by the share of its area each
// covers, as if the image were enlarged by a whole multiple and then reduced
// smoothly: whole multiples stay exact copies, other sizes stay sharp with at
// most one blended pixel at the edge between two image pixels, and the 400
// rows of the text mode stretched to 4:3 stay even. Shrunk, each target
// pixel takes the image pixel under its centre.
void ScaleInto(const RgbImage& image, const Viewport& viewport, SDL_Surface* target,
               const SDL_Rect& region);

// The largest whole scale at which a 640 x 480 window fits the given desktop
// area, at least 1.
int DefaultScale(int desktopWidth, int desktopHeight);

// The scale a window opens at: the one asked for (0: the largest that fits
// the desktop area), but never larger than fits. `clamped` tells whether a
// scale asked for had to be made smaller.
int WindowScale(int requested, int desktopWidth, int desktopHeight, bool* clamped);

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

  // How many pictures have been drawn into the window.
  uint64_t FramesDrawn() const { return framesDrawn_; }
  bool Fullscreen() const;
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
  void ToggleFullscreen();
  // Puts `area` of the picture into the window, or all of it (on black
  // bars) for nothing. Returns false when nothing could be drawn.
  bool Show(std::optional<PixelArea> area);

  std::unique_ptr<Sdl> sdl_;
  ToneSynth synth_;
  std::unique_ptr<AudioOutput> audio_;  // null when muted or without a sound device
  uint64_t startCounter_ = 0;
  double counterFrequency_ = 1;
  double startTimeOfDay_ = 0;

  // What the window shows now.
  ShownPicture picture_;
  bool stale_ = true;  // the window needs drawing again whatever the screen says
  uint64_t framesDrawn_ = 0;

  // The key-down of a keypad key is followed by a text event for its digit
  // (Num Lock on, or Shift held): that text is the same key, not another.
  bool keypadTextFollows_ = false;
  bool textShift_ = false;  // Shift as it was at the last key-down
  bool textAlt_ = false;    // Alt as it was at the last key-down
};

}  // namespace spin
