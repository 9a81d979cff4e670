// The two editor operations whose cost grows with the file: adding a puzzle
// (every stored puzzle is compared first) and drawing a page of the viewer,
// on a file at the record limit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data/puzzle_file.h"
#include "frontends/headless/headless_host.h"
#include "program/program.h"
#include "program/steps.h"

namespace spin {
namespace {

// A folder holding SPINWORD.DAT with `count` distinct puzzles.
class PuzzleFolder {
 public:
  explicit PuzzleFolder(int count) {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("spinword-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    std::ofstream out(path_ / "SPINWORD.DAT", std::ios::binary);
    for (int n = 1; n <= count; ++n) {
      const PuzzleRecord r = PuzzleRecord::FromTexts(
          "CATEGORY " + std::to_string(n % 20), "A PUZZLE OF THE SET NUMBER " + std::to_string(n));
      out.write(r.category.data(), r.category.size());
      out.write(r.puzzle.data(), r.puzzle.size());
    }
  }
  ~PuzzleFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The duplicate check alone: all 32767 puzzles compared, none equal.
void BM_DuplicateCheck(benchmark::State& state) {
  PuzzleFolder folder(kMaxPuzzles);
  PuzzleFile file;
  if (!file.Open(folder.path() / "SPINWORD.DAT")) state.SkipWithError("cannot open");
  const PuzzleField sought = MakePuzzleField("NOT IN THE FILE");
  for (auto _ : state) benchmark::DoNotOptimize(file.FirstWithPuzzle(sought, kMaxPuzzles));
}
BENCHMARK(BM_DuplicateCheck)->Unit(benchmark::kMillisecond);

// The same check done as one ReadPuzzle per record, for comparison.
void BM_DuplicateCheckRecordByRecord(benchmark::State& state) {
  PuzzleFolder folder(kMaxPuzzles);
  PuzzleFile file;
  if (!file.Open(folder.path() / "SPINWORD.DAT")) state.SkipWithError("cannot open");
  const PuzzleField sought = MakePuzzleField("NOT IN THE FILE");
  for (auto _ : state) {
    int32_t found = 0;
    for (int32_t n = 1; n <= kMaxPuzzles && found == 0; ++n)
      if (file.ReadPuzzle(n).puzzle == sought) found = n;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DuplicateCheckRecordByRecord)->Unit(benchmark::kMillisecond);

// A whole addition to a file of 32766 puzzles: the check over all of them,
// then record 32767 written and synced. The file is cut back, untimed.
void BM_AddWithDuplicateCheck(benchmark::State& state) {
  PuzzleFolder folder(kMaxPuzzles - 1);
  PuzzleFile file;
  if (!file.Open(folder.path() / "SPINWORD.DAT")) state.SkipWithError("cannot open");
  const PuzzleRecord added = PuzzleRecord::FromTexts("NEW", "NOT IN THE FILE");
  for (auto _ : state) {
    const int32_t count = file.CountPuzzles();
    if (file.FirstWithPuzzle(added.puzzle, count) != 0) state.SkipWithError("duplicate");
    if (!file.WritePuzzle(count + 1, added)) state.SkipWithError("write failed");
    state.PauseTiming();
    if (!file.TruncatePuzzleFile(count)) state.SkipWithError("truncate failed");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddWithDuplicateCheck)->Unit(benchmark::kMillisecond);

// One page of the viewer at the end of a 32767-record file: twenty records
// read and printed, the help lines, the first key read.
void BM_ViewerPage(benchmark::State& state) {
  PuzzleFolder folder(kMaxPuzzles);
  HeadlessHost host(KeyScript{}, 43200.0, 7200.0);
  Program program(host, folder.path());
  if (!program.puzzles.Open(program.PuzzlePath())) state.SkipWithError("cannot open");
  program.puzzleCount = program.puzzles.CountPuzzles();
  for (auto _ : state) {
    program.editor.viewStart = state.range(0);
    try {
      benchmark::DoNotOptimize(StepViewPage(program));
    } catch (const RunEnded&) {
      // The empty key script ends the wait for a key once the page is drawn.
    }
  }
}
BENCHMARK(BM_ViewerPage)->Arg(1)->Arg(16384)->Arg(32748)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spin

BENCHMARK_MAIN();
