// The host the benchmarks run the program on: a virtual clock that never
// waits, with the sound going to a synthesiser that forgets what has played,
// as the sound device makes it.
#pragma once

#include "machine/host.h"
#include "machine/synth.h"

namespace spin {

class BenchHost : public Host {
 public:
  double Elapsed() override { return now_; }
  double StartTimeOfDay() override { return 43200; }
  void Present(const Machine&) override {}
  void BeforeKeyRead(Machine&) override {}
  void WaitUntil(Machine&, double until, bool) override {
    if (until > now_) now_ = until;
    synth_.Forget(now_ - 1);
  }
  void PlayTone(const ToneEvent& tone) override { synth_.Add(tone); }
  void StopSound(double at) override { synth_.StopAfter(at); }
  void Click(double at) override { synth_.Click(at); }

 private:
  double now_ = 0;
  ToneSynth synth_;
};

}  // namespace spin
