// Reading a key script: one long line of tokens, as a script made by a
// program or a recording's clock line may be. The reader checks the whole
// script before a run and reads it again as the run goes, so its time must
// grow with the script's length, not with its square.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "recording/key_script.h"

namespace spin {
namespace {

// `tokens` quoted texts of one letter, then a named key and a wait, over and
// over, all on one line.
std::string OneLine(int64_t tokens) {
  std::string script;
  for (int64_t i = 0; i < tokens; ++i)
    script += i % 3 == 0 ? "\"A\" " : i % 3 == 1 ? "<Enter> " : "<wait 1> ";
  return script;
}

void BM_KeyScriptOnOneLine(benchmark::State& state) {
  const std::string text = OneLine(state.range(0));
  for (auto _ : state) {
    auto parsed = ParseKeyScript(text);
    if (!std::holds_alternative<KeyScript>(parsed)) state.SkipWithError("the script is refused");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyScriptOnOneLine)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spin
