// Turns the program's tones and clicks into samples: a square wave on the
// program's time line, for the sound device and for the headless WAV.
// Thread-safe: the sound device renders from its own thread while the
// program adds tones.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "machine/machine.h"

namespace spin {

inline constexpr int kSampleRate = 44100;

// A sound device plays the program's time line this far behind the program
// clock: time to render a piece and hand it over, so that a sound started
// "now" is heard whole.
inline constexpr double kSoundLatencySeconds = 0.05;
// How long a sound device keeps running after the last sound has ended: it
// plays behind the clock, and the end of a sound must reach the speaker.
inline constexpr double kSoundTailSeconds = 0.25;

// How long a sound device stays open once nothing sounds: the clicks of a
// spin and the tunes after it, a moment apart, keep the one device open.
// Past it the device is closed, for a device that is open keeps waking the
// program.
inline constexpr double kSoundIdleSeconds = 2.0;

class ToneSynth {
 public:
  // Tones of 32767 Hz and above (the tone operation's silent frequency) and
  // of frequency 0 are silent.
  void Add(const ToneEvent& tone);
  // One short tick of the speaker.
  void Click(double at);
  // Cuts every tone that has not finished by `at`.
  void StopAfter(double at);
  // Fills `out` with the samples from sample index `first` on (time 0 is the
  // start of the run).
  void Render(int64_t first, std::span<int16_t> out);
  // Drops what ends before `before` (seconds); the sound device calls it as it
  // plays.
  void Forget(double before);
  // The end of the last tone or click, in seconds.
  double End() const;

  // The peak level of a tone and of a click.
  static constexpr double kToneLevel = 8000;
  static constexpr double kClickLevel = 12000;
  // Fade-in and fade-out of every tone, so that its edges do not click.
  static constexpr double kFadeSeconds = 0.0015;
  // The length of a click.
  static constexpr double kClickSeconds = 0.001;
  // Harmonics stop below this frequency: nothing folds back from above the
  // Nyquist frequency, so high notes stay clean.
  static constexpr double kHighestHarmonic = 0.45 * kSampleRate;

 private:
  mutable std::mutex mutex_;
  std::vector<ToneEvent> tones_;
  std::vector<double> clicks_;
  std::vector<float> mix_;  // scratch for Render
};

}  // namespace spin
