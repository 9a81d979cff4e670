// Any bytes replayed as a recording, as `spinword --headless --replay FILE`
// does without --dir: a result or an error, never a crash or a hang; and
// nothing written outside the replay's own folder, which is gone afterwards.
//
// The replay's folder goes into a temporary folder of the fuzzer's own
// (TMPDIR), which must be empty again after every input; the replay plays
// in that folder alone.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "frontends/headless/headless_host.h"
#include "loop/main_loop.h"
#include "program/program.h"
#include "recording/recording.h"

namespace {

namespace fs = std::filesystem;

fs::path temporary;

bool Empty(const fs::path& folder) {
  return fs::directory_iterator(folder) == fs::directory_iterator();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern =
      (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
      "spinword-fuzz-replay-XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  temporary = pattern;
  ::setenv("TMPDIR", temporary.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    fs::remove(temporary, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ostringstream said;
  {
    std::optional<spin::ReplayStart> start = spin::StartReplay(text, std::nullopt, said);
    if (start) {
      spin::HeadlessHost host(spin::KeyScript{}, 0, spin::kMaxScriptSeconds);
      host.OnTimePassed([&](double now) { host.Synth().Forget(now); });
      spin::Replayer replayer(host, std::move(start->recording), false, start->dir);
      spin::Program program(replayer, start->dir);
      spin::Run(program);
      replayer.Finish(program.machine.screen);
      if (!fs::is_directory(start->dir) || start->dir.parent_path() != temporary) {
        std::fprintf(stderr, "the replay played outside its own folder: %s\n", start->dir.c_str());
        std::abort();
      }
    }
  }
  if (!Empty(temporary)) {
    std::fprintf(stderr, "the replay's folder was left behind\n");
    std::abort();
  }
  return 0;
}
