// The speaker in the browser: the program's tones and clicks rendered by
// ToneSynth, the window's own synthesiser, a short piece at a time, and sent
// to the page, which plays each piece at its program-clock time plus a small
// latency. A change (a stop, a click over a tune) has what was sent for its
// time and after rendered again.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "machine/machine.h"
#include "machine/synth.h"

namespace spin {

class WebAudio {
 public:
  // `clockStartMs`: the program clock's start, in the page's milliseconds.
  explicit WebAudio(double clockStartMs);

  void Add(const ToneEvent& tone);
  void Click(double at);
  void StopAfter(double at);

  // Sends the page what is due by `now` plus a piece, and returns the
  // program-clock time of its next turn (kForever when all is quiet).
  double Pump(double now);

  // Seconds rendered ahead of the clock. (A sample of program time t plays
  // at t + kSoundLatencySeconds; the page's audio keeps running for
  // kSoundTailSeconds after the last sound.)
  static constexpr double kAheadSeconds = 0.25;

 private:
  static constexpr int64_t kNothing = std::numeric_limits<int64_t>::max();

  ToneSynth synth_;
  int64_t sentTo_ = 0;              // samples before this one are with the page
  int64_t changedFrom_ = kNothing;  // the first sample changed since it was sent
  bool playing_ = false;            // the page's audio runs
  std::vector<int16_t> samples_;
};

}  // namespace spin
