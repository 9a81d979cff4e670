// What drawing the game screen and animating the wheel cost, without the
// pacing: the screen before every game, one spin step (palette frame, hub
// text, click), the conversion of a frame to RGB for presenting, and the
// synthesiser's work for one sound-device buffer.
#include <benchmark/benchmark.h>

#include "machine/render.h"
#include "machine/synth.h"
#include "program/program.h"
#include "screens/game/game_screen.h"
#include "screens/game/wheel.h"

namespace spin {
namespace {

// A virtual clock that never waits, with the sound going to a synthesiser
// that forgets what has played, as the sound device makes it.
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

void BM_PrepareGameScreen(benchmark::State& state) {
  BenchHost host;
  Program p(host, ".");
  for (auto _ : state) {
    PrepareGameScreen(p);
    benchmark::DoNotOptimize(p.machine.screen.pixels.data());
  }
}
BENCHMARK(BM_PrepareGameScreen)->Unit(benchmark::kMillisecond);

void BM_SpinStep(benchmark::State& state) {
  BenchHost host;
  Program p(host, ".");
  PrepareGameScreen(p);
  constexpr int kSteps = 18;  // N = 18: 19 steps
  for (auto _ : state) benchmark::DoNotOptimize(SpinWheel(p, kSteps));
  state.SetItemsProcessed(state.iterations() * (kSteps + 1));
  state.counters["per_step"] =
      benchmark::Counter(static_cast<double>(state.iterations() * (kSteps + 1)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpinStep)->Unit(benchmark::kMicrosecond);

void BM_RenderGameScreen(benchmark::State& state) {
  BenchHost host;
  Program p(host, ".");
  PrepareGameScreen(p);
  for (auto _ : state) benchmark::DoNotOptimize(RenderScreen(p.machine.screen, true).rgb.data());
}
BENCHMARK(BM_RenderGameScreen)->Unit(benchmark::kMicrosecond);

// One 512-sample device buffer of the lowest note (the most harmonics).
void BM_SynthLowNoteBuffer(benchmark::State& state) {
  ToneSynth synth;
  synth.Add(ToneEvent{0, 3600, 65});
  std::vector<int16_t> buffer(512);
  int64_t at = 0;
  for (auto _ : state) {
    synth.Render(at, buffer);
    at += static_cast<int64_t>(buffer.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_SynthLowNoteBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spin
