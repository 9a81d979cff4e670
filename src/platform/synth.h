// Turns the program's tones and clicks into samples: a square wave on the
// program's time line, for the sound device and for the headless WAV.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/machine.h"

namespace spin {

inline constexpr int kSampleRate = 44100;

class ToneSynth {
 public:
  void Add(const ToneEvent& tone);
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

 private:
  mutable std::mutex mutex_;
  std::vector<ToneEvent> tones_;
  std::vector<double> clicks_;
};

}  // namespace spin
