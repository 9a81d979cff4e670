// What drawing the game screen and animating the wheel cost, without the
// pacing: the screen before every game, one spin step (palette frame, hub
// text, click), the conversion of a frame to RGB for presenting, and the
// synthesiser's work for one sound-device buffer.
#include <benchmark/benchmark.h>

#include "bench_host.h"
#include "machine/render.h"
#include "program/program.h"
#include "screens/game/game_screen.h"
#include "screens/game/wheel.h"

namespace spin {
namespace {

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
