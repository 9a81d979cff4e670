// What a whole scripted game costs: three players, five rounds with spins,
// letter calls, a bought vowel, the timed prompt running out, guesses, the
// standings and the top ten, on the virtual clock of a headless run; and what
// each game of a long run costs, the same players playing again and again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "frontends/headless/headless_host.h"
#include "frontends/headless/headless_run.h"
#include "loop/main_loop.h"
#include "program/program.h"
#include "recording/key_script.h"

namespace spin {
namespace {

// Every record the same phrase, so that every guess is right whatever is drawn.
void WriteSamePhrase(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (const char* category : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}) {
    std::string c = category, p = "HELLO WORLD";
    c.resize(20, ' ');
    p.resize(40, ' ');
    out << c << p;
  }
}

// `games` games of five rounds, each but the last answered "play again" Y.
std::string FiveRounds(int games = 1) {
  std::string script = "N N 3 \"ANN\" <Enter> \"BOB\" <Enter> \"CY\" <Enter>\n";
  for (int game = 1; game <= games; ++game) {
    // Each round: a spin, a letter (or a lost turn), a vowel bought where it
    // can be, a spin whose prompt runs out, the subtotals, then the right
    // guess. An N answers a saved free spin's offer, or does nothing.
    for (int round = 1; round <= 5; ++round)
      script += "<F1> L N <F2> O <F1> <wait 20> N <F5> <wait 4> <F3> \"HELLO WORLD\" <Enter> X\n";
    script += game < games ? "X X Y\n" : "X X N\n";
  }
  return script;
}

std::filesystem::path BenchDir() {
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("spinword-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  WriteSamePhrase(dir / "SPINWORD.DAT");
  return dir;
}

void BM_ScriptedFiveRoundGame(benchmark::State& state) {
  const auto dir = BenchDir();
  const std::string script = FiveRounds();
  for (auto _ : state) {
    auto parsed = ParseKeyScript(script);
    HeadlessHost host(std::get<KeyScript>(std::move(parsed)), 43200, 7200);
    Program program(host, dir);
    Run(program);
    if (program.game.roundNumber < 5) state.SkipWithError("the game did not reach its end");
    state.counters["virtual_seconds"] = host.Elapsed();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScriptedFiveRoundGame)->Unit(benchmark::kMillisecond);

// A run of range(0) games in one program, as `spinword --headless` plays it,
// with the audio dump (written to /dev/null) when range(1) is 1. Each game
// must cost the same however many came before it: seconds_per_game stays
// flat as the run grows.
void BM_ScriptedGamesInOneRun(benchmark::State& state) {
  const auto games = static_cast<int>(state.range(0));
  const auto dir = BenchDir();
  HeadlessRun run;
  run.script = FiveRounds(games);
  run.maxSeconds = kMaxScriptSeconds;
  if (state.range(1)) run.audio = "/dev/null";
  for (auto _ : state) {
    std::filesystem::remove(dir / "CHAMP.DAT");
    if (RunHeadless(run, dir) != ExitStatus::Done)
      state.SkipWithError("the run did not end by itself");
  }
  state.counters["seconds_per_game"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * games,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScriptedGamesInOneRun)
    ->ArgNames({"games", "audio"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({300, 0})
    ->Args({3, 1})
    ->Args({30, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spin
