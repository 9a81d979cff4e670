// What a whole scripted game costs: three players, five rounds with spins,
// letter calls, a bought vowel, the timed prompt running out, guesses, the
// standings and the top ten, on the virtual clock of a headless run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "frontends/headless/headless_host.h"
#include "frontends/headless/key_script.h"
#include "loop/main_loop.h"
#include "program/program.h"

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

std::string FiveRounds() {
  std::string script = "N N 3 \"ANN\" <Enter> \"BOB\" <Enter> \"CY\" <Enter>\n";
  // Each round: a spin, a letter (or a lost turn), a vowel bought where it
  // can be, a spin whose prompt runs out, the subtotals, then the right
  // guess. An N answers a saved free spin's offer, or does nothing.
  for (int round = 1; round <= 5; ++round)
    script += "<F1> L N <F2> O <F1> <wait 20> N <F5> <wait 4> <F3> \"HELLO WORLD\" <Enter> X\n";
  return script + "X X N\n";
}

void BM_ScriptedFiveRoundGame(benchmark::State& state) {
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("spinword-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  WriteSamePhrase(dir / "SPINWORD.DAT");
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

}  // namespace
}  // namespace spin
