// The window frontend: the machine's screen in an SDL window, the keyboard
// from the window's key events, the clock from the performance counter and
// the speaker through the sound device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frontends/window/frame_counter.h"
#include "frontends/window/window_options.h"
#include "machine/host.h"
#include "machine/picture_fit.h"
#include "machine/picture_scaler.h"
#include "machine/render.h"
#include "machine/synth.h"

namespace spin {

class XEventWait;

class AudioOutput;

// The sentence shown when there is no display to open a window on.
std::string NoDisplayMessage();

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
  // Takes every waiting window event without sleeping: the display is asked
  // once (one pump), unless the last sleep found it had nothing to say.
  void DrainEvents(Machine& machine);
  // Sleeps until the display has something to say or `ms` have passed (-1:
  // no limit).
  void SleepForEvents(Machine& machine, int ms);
  void HandleEvent(Machine& machine, const SDL_Event& event);
  // Fills the screen or goes back to the window. Without a window manager
  // to do it, the window itself is moved and sized over its display, and
  // back.
  void SetFullscreen(bool full);
  // Puts `area` of the picture into the window, or all of it (on black
  // bars) for nothing. Returns false when nothing could be drawn.
  bool Show(std::optional<PixelArea> area);
  // Where the notice goes in a window of this viewport.
  PixelRect NoticeRect(const Viewport& v) const;

  std::unique_ptr<Sdl> sdl_;
  ToneSynth synth_;
  std::unique_ptr<AudioOutput> audio_;  // null when muted or without a sound device
  uint64_t startCounter_ = 0;
  double counterFrequency_ = 1;
  double startTimeOfDay_ = 0;

  // What the window shows now.
  ShownPicture picture_;
  PictureScaler scaler_;
  bool stale_ = true;                    // the window needs drawing again whatever the screen says
  bool pumpDue_ = true;                  // the display may have events SDL has not taken
  std::unique_ptr<XEventWait> xEvents_;  // a frame's sleep on X11
  uint64_t framesDrawn_ = 0;
  FrameCounterFile frameCounter_;  // the count for a benchmark, when one asks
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

}  // namespace spin
