#include "frontends/window/audio_output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>

#include "data/file_descriptor.h"
#endif

namespace spin {

namespace {

// The sound libraries report a missing device on stderr themselves, line
// after line; the program says it once, in its own words.
class QuietStderr {
 public:
#if defined(__unix__) || defined(__APPLE__)
  QuietStderr() {
    std::fflush(stderr);
    saved_ = FileDescriptor(dup(STDERR_FILENO));
    const FileDescriptor null = FileDescriptor::Open("/dev/null", O_WRONLY);
    if (saved_ && null) dup2(null.get(), STDERR_FILENO);
  }
  ~QuietStderr() {
    if (!saved_) return;
    std::fflush(stderr);
    dup2(saved_.get(), STDERR_FILENO);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  FileDescriptor saved_;  // the program's own stderr, put back at the end
#endif
};

}  // namespace

int64_t SampleClock::Next(double now, int count) {
  const int64_t target = std::llround((now - latency_) * kSampleRate);
  const int64_t tolerance = std::llround(tolerance_ * kSampleRate);
  if (!started_ || std::llabs(next_ - target) > tolerance) {
    next_ = target;
    started_ = true;
  }
  const int64_t first = next_;
  next_ += count;
  return first;
}

AudioOutput::AudioOutput(OpenKey, ToneSynth& synth, std::function<double()> clock)
    : synth_(synth), clock_(std::move(clock)) {}

std::unique_ptr<AudioOutput> AudioOutput::Open(ToneSynth& synth, std::function<double()> clock,
                                               std::string* error) {
  auto out = std::make_unique<AudioOutput>(OpenKey{}, synth, std::move(clock));
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  out->subsystem_ = true;
  if (!out->OpenDevice(error)) return nullptr;
  return out;
}

bool AudioOutput::OpenDevice(std::string* error) {
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &AudioOutput::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device plays.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // The sample line starts afresh from the clock at the first buffer.
  samples_ = SampleClock(kSoundLatencySeconds, kToleranceSeconds);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Resume() {
  if (device_ != 0) return;
  QuietStderr quiet;
  (void)OpenDevice(nullptr);  // a device gone since the start only means silence
}

void AudioOutput::Suspend() {
  // Closing waits for the device thread to leave the callback.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

AudioOutput::~AudioOutput() {
  Suspend();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Fill(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  std::span<int16_t> samples(reinterpret_cast<int16_t*>(stream),
                             static_cast<size_t>(bytes) / sizeof(int16_t));
  const int64_t first = out->samples_.Next(out->clock_(), static_cast<int>(samples.size()));
  out->synth_.Render(first, samples);
  // What ended well before this buffer can no longer sound, even if the
  // line is set back a little.
  out->synth_.Forget(static_cast<double>(first) / kSampleRate - 1.0);
}

}  // namespace spin
