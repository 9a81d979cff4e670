// The audio dump written as the run goes: the same bytes as one rendering of
// the whole time line, a file that stops where a WAV is full, and nothing left
// behind when the disk fills up.
#include "frontends/headless/dumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_faults.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::FileSizeLimit;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// What the program asks of the synth, at a time of the program clock.
struct SoundEvent {
  double at;
  enum { Tone, Click, Stop } kind;
  double duration = 0, frequency = 0;
};

void Apply(ToneSynth& synth, const SoundEvent& e) {
  if (e.kind == SoundEvent::Tone) synth.Add(ToneEvent{e.at, e.duration, e.frequency});
  if (e.kind == SoundEvent::Click) synth.Click(e.at);
  if (e.kind == SoundEvent::Stop) synth.StopAfter(e.at);
}

TEST(WavDump, WrittenAsTheRunGoesItIsTheWholeTimeLineRenderedOnce) {
  // Tunes, clicks and tones cut short, spread over a minute and a half with
  // long silences, the last note still sounding when the run ends.
  std::vector<SoundEvent> events;
  for (int k = 0; k < 30; ++k) events.push_back({2.0 + k * 0.067, SoundEvent::Click});
  for (int n = 0; n < 8; ++n)
    events.push_back({4.0 + n * 0.125, SoundEvent::Tone, 0.11, 440.0 + 110 * n});
  events.push_back({20.0, SoundEvent::Tone, 5.0, 523});
  events.push_back({21.3, SoundEvent::Stop});  // a key cut the tune short
  events.push_back({21.3, SoundEvent::Click});
  events.push_back({60.0, SoundEvent::Tone, 0.2, 800});  // a bell
  events.push_back({89.9, SoundEvent::Tone, 3.0, 330});
  const double end = 90.0;

  TempDir dir;
  ToneSynth whole;
  for (const SoundEvent& e : events) Apply(whole, e);
  ASSERT_EQ(WriteWav(whole, end, dir / "whole.wav"), "");

  // As the headless run does it: the time passes in the steps of a polling
  // loop or up to the next sound, the dump takes what has settled, then the
  // program asks for the sounds of that moment.
  ToneSynth streamed;
  std::string error;
  std::unique_ptr<WavDump> wav = WavDump::Create(dir / "streamed.wav", &error);
  ASSERT_TRUE(wav) << error;
  size_t next = 0;
  for (double now = 0; now < end;) {
    wav->WriteSettled(streamed, now);
    while (next < events.size() && events[next].at <= now) Apply(streamed, events[next++]);
    now = next < events.size() ? std::min(now + 0.05, events[next].at) : now + 0.05;
  }
  while (next < events.size()) Apply(streamed, events[next++]);
  ASSERT_EQ(wav->Finish(streamed, end), "");
  EXPECT_FALSE(wav->Full());

  const std::string bytes = ReadBytes(dir / "streamed.wav");
  EXPECT_TRUE(bytes == ReadBytes(dir / "whole.wav"));
  // The last note runs on past the end of the run, to 92.9 seconds.
  const uint32_t dataBytes = static_cast<uint32_t>(std::ceil(92.9 * 44100)) * 2;
  ASSERT_EQ(bytes.size(), 44u + dataBytes);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(U32At(bytes, 4), 36 + dataBytes);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(U32At(bytes, 40), dataBytes);
}

TEST(WavDump, SoundPastWhatTheFileHoldsIsCutThere) {
  TempDir dir;
  ToneSynth synth;
  synth.Add(ToneEvent{0.5, 1.5, 440});
  std::string error;
  std::unique_ptr<WavDump> wav = WavDump::Create(dir / "full.wav", &error, 44100);
  ASSERT_TRUE(wav) << error;
  EXPECT_EQ(wav->MaxSeconds(), 1.0);
  for (double now = 0; now < 2.0; now += 0.05) wav->WriteSettled(synth, now);
  ASSERT_EQ(wav->Finish(synth, 2.0), "");
  EXPECT_TRUE(wav->Full());
  const std::string bytes = ReadBytes(dir / "full.wav");
  ASSERT_EQ(bytes.size(), 44u + 88200);
  EXPECT_EQ(U32At(bytes, 4), 36u + 88200);
  EXPECT_EQ(U32At(bytes, 40), 88200u);
}

TEST(WavDump, ADiskThatFillsUpLeavesNoFileAndTheOlderOneAsItWas) {
  TempDir dir;
  WriteBytes(dir / "old.wav", "an older dump");
  for (const char* name : {"new.wav", "old.wav"}) {
    SCOPED_TRACE(name);
    ToneSynth synth;
    synth.Add(ToneEvent{0.0, 1.0, 440});
    std::string error;
    {
      FileSizeLimit limit(20000);
      error = WriteWav(synth, 1.0, dir / name);
    }
    EXPECT_NE(error.find("the file has reached the largest size allowed"), std::string::npos)
        << error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"old.wav"});
    EXPECT_EQ(ReadBytes(dir / "old.wav"), "an older dump");
  }
}

}  // namespace
}  // namespace spin
