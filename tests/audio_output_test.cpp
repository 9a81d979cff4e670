// The sound device: where each buffer it asks for falls on the synthesiser's
// sample line, and the samples that come out of a real SDL device thread.
// Built on its own as well, with the synthesiser's tests, for the
// ThreadSanitizer run (SPINWORD_TSAN).
#include "frontends/window/audio_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace spin {
namespace {

TEST(SoundDevice, BuffersFollowOneAnotherAndResetOnlyWhenFarOff) {
  constexpr double kLatency = 0.05, kTolerance = 0.03;
  constexpr int kCount = 512;
  const double period = static_cast<double>(kCount) / kSampleRate;
  auto at = [&](double t) { return std::llround((t - kLatency) * kSampleRate); };
  {
    // Steady requests: back to back, starting a latency behind the clock.
    SampleClock c(kLatency, kTolerance);
    int64_t first = c.Next(2.0, kCount);
    EXPECT_EQ(first, at(2.0));
    for (int i = 1; i < 100; ++i) EXPECT_EQ(c.Next(2.0 + i * period, kCount), first + i * kCount);
  }
  {
    // The device fills its queue at start: two requests at once stay back to back.
    SampleClock c(kLatency, kTolerance);
    int64_t first = c.Next(1.0, kCount);
    EXPECT_EQ(c.Next(1.0, kCount), first + kCount);
    EXPECT_EQ(c.Next(1.0, kCount), first + 2 * kCount);
    EXPECT_EQ(c.Next(1.0 + period, kCount), first + 3 * kCount);
  }
  {
    // A stall (the device stopped for a second): back in step with the clock.
    SampleClock c(kLatency, kTolerance);
    c.Next(1.0, kCount);
    EXPECT_EQ(c.Next(2.0, kCount), at(2.0));
  }
  {
    // A device clock running 3% fast drifts ahead and is set back, never by
    // more than the tolerance and a buffer.
    SampleClock c(kLatency, kTolerance);
    int resets = 0;
    int64_t expected = c.Next(0, kCount) + kCount;
    for (int i = 1; i < 2000; ++i) {
      double now = i * period * 0.97;
      int64_t first = c.Next(now, kCount);
      if (first != expected) ++resets;
      EXPECT_LE(std::llabs(first - at(now)), std::llround(kTolerance * kSampleRate) + kCount);
      expected = first + kCount;
    }
    EXPECT_GT(resets, 0);
    EXPECT_LT(resets, 100);
  }
}

TEST(SoundDevice, TonesComeOutWhereTheClockPutsThem) {
  // SDL's file-writing sound driver, as fast as it can go; the program clock
  // moves on by one buffer at each request, so the samples in the file stand
  // exactly for the clock's time line.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("spinword-audio-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  ToneSynth synth;
  synth.Add(ToneEvent{0.2, 0.3, 440});
  synth.Click(0.7);
  constexpr double kPeriod = static_cast<double>(AudioOutput::kBufferSamples) / kSampleRate;
  std::atomic<int> requests{0};
  auto clock = [&requests] { return requests++ * kPeriod; };
  std::string error;
  std::unique_ptr<AudioOutput> out = AudioOutput::Open(synth, clock, &error);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  ASSERT_TRUE(out) << error;
  while (requests < 1.0 / kPeriod) SDL_Delay(10);
  out.reset();

  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  in.close();
  std::filesystem::remove(file);
  // The first request is for clock 0, a latency behind: clock time t is
  // sample (t + latency) * 44100 after it. Before it, the driver may have
  // written a few buffers of silence while the device was being started.
  int64_t lead = 0;
  while (lead < static_cast<int64_t>(samples.size()) && samples[lead] == 0) ++lead;
  lead -= std::llround((0.2 + kSoundLatencySeconds) * kSampleRate);
  ASSERT_GE(lead, 0);
  EXPECT_LE(lead % AudioOutput::kBufferSamples, 2);  // whole buffers; the tone fades in
  lead -= lead % AudioOutput::kBufferSamples;
  auto sampleAt = [lead](double t) {
    return lead + static_cast<int64_t>((t + kSoundLatencySeconds) * kSampleRate);
  };
  auto soundIn = [&](double from, double to) {
    int n = 0;
    for (int64_t i = sampleAt(from); i < sampleAt(to); ++i) n += samples[i] != 0;
    return n;
  };
  ASSERT_GT(samples.size(), static_cast<size_t>(sampleAt(0.8)));
  EXPECT_GT(soundIn(0.205, 0.495), 0.25 * kSampleRate);  // the tone, a square wave
  EXPECT_EQ(soundIn(0.501, 0.699), 0);
  EXPECT_GT(soundIn(0.699, 0.705), 0);  // the click
  EXPECT_EQ(soundIn(0.705, 0.8), 0);
}

}  // namespace
}  // namespace spin
