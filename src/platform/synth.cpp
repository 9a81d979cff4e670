/*
 * Keeps the program's tones and clicks on a time line in seconds and renders them as a square wave
 * at kSampleRate. Every method takes the one mutex, so calls from several threads do not
 * interleave.
 */
#include "platform/synth.h"

#include <algorithm>
#include <cmath>

namespace spin {

void ToneSynth::Add(const ToneEvent& tone) {
  std::lock_guard lock(mutex_);
  tones_.push_back(tone);
}

void ToneSynth::Click(double at) {
  std::lock_guard lock(mutex_);
  clicks_.push_back(at);
}

void ToneSynth::StopAfter(double at) {
  std::lock_guard lock(mutex_);
  // Tones starting at or after `at` go; the rest are cut to end there: start 1, duration 2 and at
  // 2 leave duration 1.
  std::erase_if(tones_, [at](const ToneEvent& t) { return t.start >= at; });
  for (ToneEvent& t : tones_)
    if (t.start + t.duration > at) t.duration = at - t.start;
}

void ToneSynth::Forget(double before) {
  std::lock_guard lock(mutex_);
  std::erase_if(tones_, [before](const ToneEvent& t) { return t.start + t.duration < before; });
  // Clicks are kept until 0.01 s after their time.
  std::erase_if(clicks_, [before](double c) { return c + 0.01 < before; });
}

double ToneSynth::End() const {
  std::lock_guard lock(mutex_);
  double end = 0;
  for (const ToneEvent& t : tones_) end = std::max(end, t.start + t.duration);
  for (double c : clicks_) end = std::max(end, c + 0.002);
  return end;
}

void ToneSynth::Render(int64_t first, std::span<int16_t> out) {
  std::lock_guard lock(mutex_);
  std::fill(out.begin(), out.end(), int16_t{0});
  constexpr int16_t kAmp = 8000;
  for (const ToneEvent& t : tones_) {
    // Frequencies outside the range 0 to 20000, exclusive, are silent.
    if (t.frequency <= 0 || t.frequency >= 20000) continue;
    int64_t s0 = std::llround(t.start * kSampleRate), s1 = std::llround((t.start + t.duration) * kSampleRate);
    for (int64_t s = std::max(s0, first); s < std::min(s1, first + int64_t(out.size())); ++s) {
      // Phase is the fraction of a cycle since the tone began; at 441 Hz a cycle is 100 samples,
      // 50 high then 50 low.
      double phase = std::fmod((s - s0) * t.frequency / kSampleRate, 1.0);
      // Tones overwrite rather than mix, so where two overlap the later one in the list wins.
      out[s - first] = phase < 0.5 ? kAmp : -kAmp;
    }
  }
  for (double c : clicks_) {
    int64_t s0 = std::llround(c * kSampleRate);
    // A click is 40 samples at +kAmp, written after the tones and over them.
    for (int64_t s = std::max(s0, first); s < std::min(s0 + 40, first + int64_t(out.size())); ++s)
      out[s - first] = kAmp;
  }
}

}  // namespace spin
