// Runs the program in-process from a key script, as a headless run does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frontends/headless/dumps.h"
#include "frontends/headless/headless_host.h"
#include "loop/main_loop.h"
#include "program/program.h"

namespace spin {

// An exit status in a failed test's message: its number.
inline void PrintTo(ExitStatus status, std::ostream* os) { *os << ExitCode(status); }

}  // namespace spin

namespace spin::testing {

// A fresh, empty directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("spinword-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ScriptedRun {
  std::unique_ptr<HeadlessHost> host;
  std::unique_ptr<Program> program;
  int status = 0;
  std::map<std::string, std::string> snaps;  // <snap NAME>: the screen text then

  std::string Screen() const { return ScreenText(program->machine.screen); }
  // Text row r (1-based) of the screen, trailing blanks removed.
  std::string Row(int r) const { return RowOf(Screen(), r); }
  // Text row r of the screen as the snap `name` saw it.
  std::string SnapRow(const std::string& name, int r) const {
    auto it = snaps.find(name);
    EXPECT_NE(it, snaps.end()) << "no snap " << name;
    return it == snaps.end() ? std::string() : RowOf(it->second, r);
  }
  static std::string RowOf(const std::string& text, int r) {
    size_t start = 0;
    for (int i = 1; i < r; ++i) {
      const size_t end = text.find('\n', start);
      if (end == std::string::npos) return {};
      start = end + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
  }
  std::string Phase() const { return host->CurrentPhase(); }
};

// `prepare`, when given, sets the program up before it runs from `from`;
// `atSnap` is called at each <snap NAME>, after the screen is kept, so that a
// test can change the world mid-run.
inline ScriptedRun RunScript(const std::string& script, const std::filesystem::path& dir,
                             std::optional<spin::Phase> until = std::nullopt,
                             spin::Phase from = spin::Phase::ProgramStart, double clock = 43200.0,
                             const std::function<void(Program&)>& prepare = {},
                             std::function<void(const std::string&)> atSnap = {}) {
  auto parsed = ParseKeyScript(script);
  EXPECT_TRUE(std::holds_alternative<KeyScript>(parsed)) << "bad key script: " << script;
  ScriptedRun run;
  run.host = std::make_unique<HeadlessHost>(std::get<KeyScript>(std::move(parsed)), clock, 7200.0);
  run.program = std::make_unique<Program>(*run.host, dir);
  run.program->phase = from;
  ScriptedRun* self = &run;
  run.host->OnSnap([self, atSnap](const std::string& name) {
    self->snaps[name] = self->Screen();
    if (atSnap) atSnap(name);
  });
  if (prepare) prepare(*run.program);
  run.status = ExitCode(Run(*run.program, until));
  return run;
}

inline ScriptedRun RunScript(const std::string& script, const std::filesystem::path& dir,
                             std::function<void(const std::string&)> atSnap) {
  return RunScript(script, dir, std::nullopt, spin::Phase::ProgramStart, 43200.0, {},
                   std::move(atSnap));
}

// A puzzle file of records (category, puzzle), blank-filled to 20 and 40.
inline void WritePuzzleFile(const std::filesystem::path& file,
                            const std::vector<std::pair<std::string, std::string>>& records) {
  std::ofstream out(file, std::ios::binary);
  for (const auto& [category, puzzle] : records) {
    std::string c = category, p = puzzle;
    c.resize(20, ' ');
    p.resize(40, ' ');
    out << c << p;
  }
}

}  // namespace spin::testing
