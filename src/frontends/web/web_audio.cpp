#include "frontends/web/web_audio.h"

#include <algorithm>
#include <cmath>

#include "frontends/web/web_page.h"
#include "machine/host.h"

namespace spin {

namespace {
int64_t SampleAt(double seconds) { return std::llround(seconds * kSampleRate); }
double SecondsAt(int64_t sample) { return static_cast<double>(sample) / kSampleRate; }
}  // namespace

WebAudio::WebAudio(double clockStartMs) {
  spin_web_audio_clock(clockStartMs, kSoundLatencySeconds);
}

void WebAudio::Add(const ToneEvent& tone) {
  synth_.Add(tone);
  changedFrom_ = std::min(changedFrom_, SampleAt(tone.start));
}

void WebAudio::Click(double at) {
  synth_.Click(at);
  changedFrom_ = std::min(changedFrom_, SampleAt(at));
}

void WebAudio::StopAfter(double at) {
  synth_.StopAfter(at);
  changedFrom_ = std::min(changedFrom_, SampleAt(at));
}

double WebAudio::Pump(double now) {
  // The first sample that can still be sent in time: one that plays half the
  // latency from now. (A click made a moment ago is still to be heard.)
  const int64_t playable = SampleAt(now - kSoundLatencySeconds / 2);
  if (!spin_web_audio_ready()) {
    // No key yet, so no sound: what would have played by now is gone.
    synth_.Forget(now);
    changedFrom_ = kNothing;
    return kForever;
  }
  const double end = synth_.End();
  // What was sent before that has played or is about to: it stays.
  const bool resend = changedFrom_ < sentTo_;
  const int64_t from = std::max(resend ? changedFrom_ : sentTo_, playable);
  const int64_t to = std::min(SampleAt(end), SampleAt(now + kAheadSeconds));
  changedFrom_ = kNothing;
  if (to > from) {
    samples_.resize(static_cast<size_t>(to - from));
    synth_.Render(from, samples_);
    spin_web_audio_play(samples_.data(), static_cast<int>(samples_.size()),
                        static_cast<double>(from), resend);
    sentTo_ = to;
    playing_ = true;
  } else if (resend) {
    spin_web_audio_cut(static_cast<double>(from));
    sentTo_ = from;
  }
  if (SampleAt(end) > sentTo_) {
    // More to send: the next piece when half of this one has played.
    return SecondsAt(sentTo_) - kAheadSeconds / 2;
  }
  if (!playing_) return kForever;
  if (now >= end + kSoundTailSeconds) {
    spin_web_audio_suspend();
    synth_.Forget(now);
    playing_ = false;
    return kForever;
  }
  return end + kSoundTailSeconds;
}

}  // namespace spin
