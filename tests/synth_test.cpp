// The tone synthesiser: pitch, clean edges, no aliasing on high notes,
// silent frequencies, the click, cutting tones, rendering from two threads.
#include "machine/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <span>
#include <thread>
#include <vector>

namespace spin {
namespace {

std::vector<int16_t> RenderAll(ToneSynth& synth, double seconds, int64_t first = 0) {
  std::vector<int16_t> out(static_cast<size_t>(seconds * kSampleRate));
  synth.Render(first, out);
  return out;
}

// The level of one frequency in the samples [from, to): Goertzel.
double Level(const std::vector<int16_t>& s, size_t from, size_t to, double hertz) {
  const double w = 2 * std::numbers::pi * hertz / kSampleRate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < to; ++i) {
    // A Hann window keeps the strong fundamental from leaking into the bins.
    const double win = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i - from) / (to - from));
    const double s0 = s[i] * win + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / (to - from);
}

TEST(ToneSynth, ASquareWaveAtItsPitch) {
  ToneSynth synth;
  synth.Add(ToneEvent{0.1, 0.5, 440});
  const auto s = RenderAll(synth, 0.7);
  const size_t from = 0.2 * kSampleRate, to = 0.5 * kSampleRate;
  int ups = 0;
  for (size_t i = from; i < to; ++i) ups += s[i] < 0 && s[i + 1] >= 0;
  EXPECT_NEAR(ups, 440 * 0.3, 1);
  // A square wave: odd harmonics at 1/k of the fundamental, no even ones.
  const double first = Level(s, from, to, 440);
  EXPECT_NEAR(Level(s, from, to, 1320) / first, 1.0 / 3, 0.02);
  EXPECT_NEAR(Level(s, from, to, 2200) / first, 1.0 / 5, 0.02);
  EXPECT_LT(Level(s, from, to, 880) / first, 0.01);
  // Silence before and after.
  for (size_t i = 0; i < static_cast<size_t>(0.1 * kSampleRate) - 1; ++i) ASSERT_EQ(s[i], 0);
  for (size_t i = static_cast<size_t>(0.6 * kSampleRate) + 1; i < s.size(); ++i) ASSERT_EQ(s[i], 0);
}

TEST(ToneSynth, NoteEdgesFadeInsteadOfJumping) {
  ToneSynth synth;
  synth.Add(ToneEvent{0.0, 0.1, 1109});
  const auto s = RenderAll(synth, 0.12);
  // The largest step from one sample to the next at the edges is far below
  // the jump of a hard-edged square (twice its level).
  const size_t n = static_cast<size_t>(0.1 * kSampleRate);
  EXPECT_LT(std::abs(s[0]), 300);
  EXPECT_LT(std::abs(s[n - 1]), 300);
  int steepestEdge = 0;
  for (size_t i = 0; i < 20; ++i) steepestEdge = std::max(steepestEdge, std::abs(s[i + 1] - s[i]));
  for (size_t i = n - 21; i < n; ++i)
    steepestEdge = std::max(steepestEdge, std::abs(s[i + 1] - s[i]));
  EXPECT_LT(steepestEdge, ToneSynth::kToneLevel);
}

TEST(ToneSynth, HighNotesDoNotAlias) {
  // Harmonics of 7902 Hz past the Nyquist frequency would fold back to
  // 20394 Hz (the 3rd) and 4590 Hz (the 5th); of 3520 Hz to 19460 Hz (the 7th).
  struct Case {
    double note, folded[2];
  } cases[] = {{7902, {20394, 4590}}, {3520, {19460, 12420}}};
  for (const Case& c : cases) {
    ToneSynth synth;
    synth.Add(ToneEvent{0, 0.3, c.note});
    const auto s = RenderAll(synth, 0.3);
    const double fundamental = Level(s, 1000, 12000, c.note);
    EXPECT_GT(fundamental, 1000);
    for (double f : c.folded)
      EXPECT_LT(Level(s, 1000, 12000, f) / fundamental, 0.001) << c.note << " " << f;
  }
}

TEST(ToneSynth, SilentFrequencies) {
  ToneSynth synth;
  synth.Add(ToneEvent{0, 0.1, 32767});
  synth.Add(ToneEvent{0, 0.1, 0});
  synth.Add(ToneEvent{0, 0.1, 21000});
  for (int16_t v : RenderAll(synth, 0.1)) ASSERT_EQ(v, 0);
  EXPECT_DOUBLE_EQ(synth.End(), 0.1);
}

TEST(ToneSynth, TheClickIsOneShortTick) {
  ToneSynth synth;
  synth.Click(0.01);
  const auto s = RenderAll(synth, 0.02);
  int first = -1, last = -1, peak = 0;
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (s[i] != 0) {
      if (first < 0) first = i;
      last = i;
      peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
  EXPECT_NEAR(first, 0.01 * kSampleRate, 1);
  EXPECT_LE(last - first, ToneSynth::kClickSeconds * kSampleRate);
  EXPECT_GT(peak, 5000);
  long sum = 0;
  for (int16_t v : s) sum += v;
  EXPECT_LT(std::abs(sum), 50 * 1000);  // pushes and pulls: it leaves no offset behind
}

TEST(ToneSynth, StopAfterCutsWhatIsStillSounding) {
  ToneSynth synth;
  synth.Add(ToneEvent{0, 1.0, 440});
  synth.Add(ToneEvent{0.6, 0.2, 880});
  synth.StopAfter(0.5);
  EXPECT_DOUBLE_EQ(synth.End(), 0.5);
  const auto s = RenderAll(synth, 1.0);
  for (size_t i = static_cast<size_t>(0.5 * kSampleRate) + 1; i < s.size(); ++i) ASSERT_EQ(s[i], 0);
}

TEST(ToneSynth, RenderingInPiecesGivesTheSameSamples) {
  ToneSynth synth;
  synth.Add(ToneEvent{0.01, 0.05, 1976});
  synth.Click(0.03);
  const auto whole = RenderAll(synth, 0.1);
  std::vector<int16_t> pieces;
  for (int64_t at = 0; at < static_cast<int64_t>(whole.size()); at += 441) {
    std::vector<int16_t> piece(441);
    synth.Render(at, piece);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  pieces.resize(whole.size());
  EXPECT_EQ(pieces, whole);
}

// The sound device renders on its own thread, and forgets what it has
// played, while the program adds tones and clicks and cuts tones short, as in
// the window. The program keeps ahead of the device,
// as it does by the device's latency, but only by a few buffers, so that the
// two threads run side by side all along; and it never changes a sample the
// device may already have rendered. What the device renders is then exactly
// what one thread rendering the same calls gives: a tone lost or garbled on
// the way between the threads, or one forgotten while it still sounds, shows
// as samples that differ.
TEST(ToneSynth, TheProgramAddsWhileTheDeviceRenders) {
  struct Call {
    enum Kind { kAdd, kClick, kStopAfter } kind;
    ToneEvent tone;  // for a click and a cut, only its start
  };
  // In time order: tones that overlap, a click now and then, and now and
  // then a cut through the tones still sounding.
  std::vector<Call> calls;
  for (int i = 0; i < 200; ++i) {
    const double at = i * 0.01;
    calls.push_back({Call::kAdd, {at, 0.025, 440.0 + 7 * i}});
    if (i % 10 == 3) calls.push_back({Call::kClick, {at + 0.004, 0, 0}});
    if (i % 50 == 49) calls.push_back({Call::kStopAfter, {at + 0.005, 0, 0}});
  }
  auto apply = [](ToneSynth& synth, const Call& c) {
    switch (c.kind) {
      case Call::kAdd: synth.Add(c.tone); break;
      case Call::kClick: synth.Click(c.tone.start); break;
      case Call::kStopAfter: synth.StopAfter(c.tone.start); break;
    }
  };
  auto sampleAt = [](double seconds) -> int64_t { return std::llround(seconds * kSampleRate); };
  // A call at time t changes no sample before t less a cut tone's fade-out
  // and its shortened fade-in, and one for rounding.
  const int64_t reach = 2 * sampleAt(ToneSynth::kFadeSeconds) + 2;
  constexpr int64_t kBuffer = 512, kTotal = 181 * kBuffer;  // 2.1 s
  // The program goes ahead of what the device has rendered by this at most.
  const int64_t lead = reach + 3 * kBuffer;

  // The two threads keep pace through relaxed atomics, which order nothing
  // between them: the synthesiser's own lock is all that carries a tone from
  // the one to the other, so that a fault in it shows here (and as the race
  // it is under the thread sanitizer). A tone added before the device is
  // allowed past its time reaches the device's rendering by that lock: the
  // device reads that it is allowed before it takes the lock to render.
  // Each thread looks again every 0.1 ms while it has to wait.
  ToneSynth synth;
  std::vector<int16_t> played(kTotal);
  std::atomic<int64_t> allowed = 0;   // the device may render the samples before this
  std::atomic<int64_t> rendered = 0;  // the device has rendered the samples before this
  auto waitFor = [](const std::atomic<int64_t>& value, int64_t atLeast) {
    while (value.load(std::memory_order_relaxed) < atLeast)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  std::thread device([&] {
    for (int64_t at = 0; at < kTotal; at += kBuffer) {
      waitFor(allowed, at + kBuffer);
      synth.Render(at, std::span(played).subspan(at, kBuffer));
      synth.Forget(static_cast<double>(at + kBuffer) / kSampleRate);
      rendered.store(at + kBuffer, std::memory_order_relaxed);
    }
  });
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    waitFor(rendered, sampleAt(c.tone.start) - lead);
    apply(synth, c);
    const int64_t next = i + 1 < calls.size() ? sampleAt(calls[i + 1].tone.start) - reach : kTotal;
    if (next > allowed.load(std::memory_order_relaxed))
      allowed.store(next, std::memory_order_relaxed);
  }
  device.join();

  ToneSynth alone;
  for (const Call& c : calls) apply(alone, c);
  std::vector<int16_t> expected(kTotal);
  alone.Render(0, expected);
  // The comparison is of sound, not of silence.
  EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t v) { return v != 0; }),
            kTotal * 9 / 10);
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < played.size(); ++i)
    if (played[i] != expected[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "the first at sample " << first << ": " << played[first]
                        << " instead of " << expected[first];
}

}  // namespace
}  // namespace spin
