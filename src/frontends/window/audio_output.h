// The speaker through the host's sound device: the device asks for samples
// and gets the tone synthesiser's program time line, a fixed latency behind
// the program clock, so that a tone the program starts "now" sounds as soon
// as the device can play it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machine/synth.h"

namespace spin {

// Where each buffer the device asks for begins on the synthesiser's sample
// line. Buffers follow one another without gaps; the line is set again from
// the program clock only when the device has drifted too far from it (a
// burst of requests at start, a stall, two clocks running apart).
class SampleClock {
 public:
  // `latency`: how far behind the program clock the device plays;
  // `tolerance`: how far the device may drift from that before it is set again.
  SampleClock(double latency, double tolerance) : latency_(latency), tolerance_(tolerance) {}
  // The first sample index of a buffer of `count` samples asked for when the
  // program clock reads `now`.
  int64_t Next(double now, int count);

 private:
  double latency_;
  double tolerance_;
  bool started_ = false;
  int64_t next_ = 0;
};

class AudioOutput {
 public:
  // 44100 Hz, mono, 16-bit; about 23 ms a buffer: the device wakes 43
  // times a second, and a buffer is asked for well inside the 50 ms the
  // sound plays behind the clock.
  static constexpr int kBufferSamples = 1024;
  static constexpr double kToleranceSeconds = 0.03;

  // Opens the default sound device; `clock` reads the program clock (it is
  // called on the device's thread). Returns nullptr and sets `error` when
  // there is no device.
  static std::unique_ptr<AudioOutput> Open(ToneSynth& synth, std::function<double()> clock,
                                           std::string* error);
  ~AudioOutput();

  // While nothing sounds the device is closed: a device that is only paused
  // keeps its thread waking for every buffer. Resume opens it again in time
  // for a tone that starts now (it plays kSoundLatencySeconds behind the clock).
  void Resume();
  void Suspend();
  bool Running() const { return device_ != 0; }

  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

 private:
  struct OpenKey {};

 public:
  AudioOutput(OpenKey, ToneSynth& synth, std::function<double()> clock);  // through Open only

 private:
  static void Fill(void* self, Uint8* stream, int bytes);
  bool OpenDevice(std::string* error);

  ToneSynth& synth_;
  std::function<double()> clock_;
  SampleClock samples_{kSoundLatencySeconds, kToleranceSeconds};
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace spin
