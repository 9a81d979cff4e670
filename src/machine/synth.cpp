// A band-limited square wave: each tone is the sum of the odd harmonics of
// its frequency that lie below kHighestHarmonic, with short raised-cosine
// fades at its edges. A click is one windowed cycle of a speaker pulse.
#include "machine/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "machine/vector_loop.h"

namespace spin {

namespace {

constexpr double kSilentFrequency = 32767;

bool Audible(const ToneEvent& t) {
  return t.frequency > 0 && t.frequency < kSilentFrequency &&
         t.frequency < ToneSynth::kHighestHarmonic && t.duration > 0;
}

int64_t SampleAt(double seconds) { return std::llround(seconds * kSampleRate); }

// A cycle of the sine in a table, read between its entries: exact to about
// 1/2^21, below what 16-bit samples tell.
constexpr int kSineBits = 12;
struct SineTable {
  std::array<double, (1 << kSineBits) + 1> at{};
  SineTable() {
    for (size_t i = 0; i < at.size(); ++i)
      at[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / (1 << kSineBits));
  }
};
double SineOf(uint32_t phase) {
  static const SineTable table;
  const uint32_t i = phase >> (32 - kSineBits);
  const double within = static_cast<double>(phase & ((1u << (32 - kSineBits)) - 1)) /
                        static_cast<double>(1u << (32 - kSineBits));
  return table.at[i] + (table.at[i + 1] - table.at[i]) * within;
}

// Samples are summed a block at a time, harmonic by harmonic: each sample's
// sum is a chain of dependent steps, and a block keeps many chains going at
// once.
constexpr int kBlock = 64;

// The odd harmonics 1, 3, 5, ... up to `highest` of each sample of a block,
// weighted 1/k, from the sine of each sample's phase.
SPIN_VECTOR_LOOP void SumHarmonics(const double* sin1, int highest, double* sum) {
  double twoCos2[kBlock], previous[kBlock], current[kBlock];
  for (int i = 0; i < kBlock; ++i) {
    twoCos2[i] = 2.0 - 4.0 * sin1[i] * sin1[i];  // 2 cos(2 theta)
    previous[i] = -sin1[i];
    current[i] = sin1[i];
    sum[i] = 0;
  }
  for (int k = 1; k <= highest; k += 2) {
    const double weight = 1.0 / k;
    // sin((k + 2) theta) = 2 cos(2 theta) sin(k theta) - sin((k - 2) theta)
    for (int i = 0; i < kBlock; ++i) {
      sum[i] += current[i] * weight;
      const double next = twoCos2[i] * current[i] - previous[i];
      previous[i] = current[i];
      current[i] = next;
    }
  }
}

// Mixes one tone into `mix`, which holds the samples from `first` on.
void MixTone(const ToneEvent& t, int64_t first, std::span<float> mix) {
  const int64_t s0 = SampleAt(t.start), s1 = SampleAt(t.start + t.duration);
  const int64_t from = std::max(s0, first),
                to = std::min(s1, first + static_cast<int64_t>(mix.size()));
  if (from >= to) return;
  const int64_t length = s1 - s0;
  const double fade =
      std::min(static_cast<double>(SampleAt(ToneSynth::kFadeSeconds)), length / 2.0);
  // The odd harmonics 1, 3, 5, ... below the limit, weighted 1/k: a square
  // wave of peak kToneLevel (4/pi scales the series to it).
  const int highest = static_cast<int>(ToneSynth::kHighestHarmonic / t.frequency);
  const double gain = ToneSynth::kToneLevel * 4.0 / std::numbers::pi;
  // The phase in 1/2^32 of a cycle, stepped by a whole number a sample: the
  // same at a sample however the samples are cut into buffers.
  const auto step = static_cast<uint32_t>(std::llround(t.frequency / kSampleRate * 4294967296.0));
  uint32_t phase = static_cast<uint32_t>(static_cast<uint64_t>(from - s0) * step);
  double sin1[kBlock], sum[kBlock];
  for (int64_t b = from; b < to; b += kBlock) {
    const int count = static_cast<int>(std::min<int64_t>(kBlock, to - b));
    for (int i = 0; i < kBlock; ++i, phase += step) sin1[i] = SineOf(phase);
    SumHarmonics(sin1, highest, sum);
    for (int i = 0; i < count; ++i) {
      const int64_t n = b + i - s0;
      double envelope = 1.0;
      const double edge = std::min<double>(n, length - 1 - n) + 0.5;
      if (edge < fade) envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade);
      mix[b + i - first] += static_cast<float>(gain * sum[i] * envelope);
    }
  }
}

void MixClick(double at, int64_t first, std::span<float> mix) {
  const int64_t s0 = SampleAt(at), length = SampleAt(ToneSynth::kClickSeconds);
  const int64_t from = std::max(s0, first),
                to = std::min(s0 + length, first + static_cast<int64_t>(mix.size()));
  for (int64_t s = from; s < to; ++s) {
    // One cycle of a sine under a raised-cosine window: a push and a pull of
    // the cone, with nothing left over to hum.
    const double x = (s - s0 + 0.5) / length;
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x);
    mix[s - first] +=
        static_cast<float>(ToneSynth::kClickLevel * window * std::sin(2.0 * std::numbers::pi * x));
  }
}

}  // namespace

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
  std::erase_if(tones_, [at](const ToneEvent& t) { return t.start >= at; });
  for (ToneEvent& t : tones_)
    if (t.start + t.duration > at) t.duration = at - t.start;
}

void ToneSynth::Forget(double before) {
  std::lock_guard lock(mutex_);
  std::erase_if(tones_, [before](const ToneEvent& t) { return t.start + t.duration < before; });
  std::erase_if(clicks_, [before](double c) { return c + kClickSeconds < before; });
}

double ToneSynth::End() const {
  std::lock_guard lock(mutex_);
  double end = 0;
  for (const ToneEvent& t : tones_) end = std::max(end, t.start + t.duration);
  for (double c : clicks_) end = std::max(end, c + kClickSeconds);
  return end;
}

void ToneSynth::Render(int64_t first, std::span<int16_t> out) {
  std::lock_guard lock(mutex_);
  // In pieces, so that a whole run's WAV needs no second buffer of its size.
  constexpr size_t kPiece = 65536;
  for (size_t done = 0; done < out.size(); done += kPiece) {
    const std::span<int16_t> piece = out.subspan(done, std::min(kPiece, out.size() - done));
    const int64_t from = first + static_cast<int64_t>(done);
    // A device kept open between sounds asks for silence most of the time:
    // it gets it without the mix.
    const double begins = static_cast<double>(from) / kSampleRate,
                 ends =
                     static_cast<double>(from + static_cast<int64_t>(piece.size())) / kSampleRate,
                 margin = 2.0 / kSampleRate;  // the rounding of a sound's edges to samples
    const bool sounding = std::any_of(tones_.begin(), tones_.end(),
                                      [&](const ToneEvent& t) {
                                        return Audible(t) && t.start < ends + margin &&
                                               t.start + t.duration > begins - margin;
                                      }) ||
                          std::any_of(clicks_.begin(), clicks_.end(), [&](double c) {
                            return c < ends + margin && c + kClickSeconds > begins - margin;
                          });
    if (!sounding) {
      std::fill(piece.begin(), piece.end(), int16_t{0});
      continue;
    }
    mix_.assign(piece.size(), 0.0f);
    for (const ToneEvent& t : tones_)
      if (Audible(t)) MixTone(t, from, mix_);
    for (double c : clicks_) MixClick(c, from, mix_);
    for (size_t i = 0; i < piece.size(); ++i) {
      // Rounded half away from zero, without a library call a sample.
      const float v = std::clamp(mix_[i], -32767.0f, 32767.0f);
      piece[i] = static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
  }
}

}  // namespace spin
