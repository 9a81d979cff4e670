// Editor runs and imports killed at random instants, alone and both at once:
// SPINWORD.DAT must be left holding whole records, each one it held before or
// one a run meant to write. An editor killed alone must leave the file as it
// was after one of its changes (or between the two steps of a deletion, the
// one gap its design leaves); an import killed alone, the old file or the
// whole new one.
//
// SPINWORD_KILL_ROUNDS sets the number of killed rounds (default 24) and
// SPINWORD_KILL_SEED the random seed, to run a round again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_faults.h"
#include "scripted_run.h"

extern char** environ;

namespace spin {
namespace {

using testing::ReadBytes;
using testing::RecordBytes;
using testing::TempDir;
using testing::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr int kStartRecords = 200;
constexpr int kEditorChanges = 60;
constexpr int kImportRecords = 3000;

int EnvNumber(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : otherwise;
}

// The program, started with its output thrown away.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid_, SPINWORD_BINARY, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  // Kills it, unless it has ended; true when the kill found it running.
  bool Kill() {
    if (Ended()) return false;
    ::kill(pid_, SIGKILL);
    Wait();
    return !exited_;
  }
  int Wait() {
    if (!Ended()) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      Note(status);
    }
    return status_;
  }

 private:
  bool Ended() {
    if (done_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) Note(status);
    return done_;
  }
  void Note(int status) {
    done_ = true;
    exited_ = WIFEXITED(status);
    status_ = exited_ ? WEXITSTATUS(status) : -1;
  }
  pid_t pid_ = -1;
  bool done_ = false, exited_ = false;
  int status_ = -1;
};

std::string Record(const std::string& category, const std::string& puzzle) {
  return RecordBytes(category, puzzle);
}

// A random editor session and every file it may leave.
struct Session {
  std::string keys;
  std::vector<std::string> states;  // the file after each change, the start first
  std::vector<std::string> torn;    // between a deletion's write and its cut
};

Session MakeSession(std::mt19937& random, const std::string& start, int& serial) {
  Session s;
  s.keys = "N Y ";
  std::string file = start;
  s.states.push_back(file);
  for (int i = 0; i < kEditorChanges; ++i) {
    const int count = static_cast<int>(file.size() / 60);
    const int kind = count == 0 ? 0 : static_cast<int>(random() % 3);
    const int n = count == 0 ? 0 : static_cast<int>(random() % count) + 1;
    const std::string number = "\"" + std::to_string(n) + "\" <Enter> ";
    const std::string text = std::to_string(++serial);
    if (kind == 0) {
      s.keys += "1 \"ADDED\" <Enter> \"NEW " + text + "\" <Enter> ";
      file += Record("ADDED", "NEW " + text);
    } else if (kind == 1) {
      s.keys += "2 2 " + number + "1 \"EDIT " + text + "\" <Enter> 4 5 ";
      file.replace(size_t(n - 1) * 60, 60,
                   file.substr(size_t(n - 1) * 60, 20) + Record("", "EDIT " + text).substr(20));
    } else {
      s.keys += "2 4 " + number + "Y <Enter> 5 ";
      file.replace(size_t(n - 1) * 60, 60, file.substr(file.size() - 60));
      s.torn.push_back(file);
      file.resize(file.size() - 60);
    }
    s.states.push_back(file);
  }
  s.keys += "5";
  return s;
}

bool OneOf(const std::string& file, const std::vector<std::string>& files) {
  for (const std::string& f : files)
    if (f == file) return true;
  return false;
}

// The hidden new files of killed imports, removed; their number.
int RemoveLeftovers(const std::filesystem::path& dir) {
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(".SPINWORD.DAT.")) {
      std::filesystem::remove(entry.path());
      ++left;
    }
  }
  return left;
}

TEST(KillTest, KilledRunsLeaveWholeRecordsEachOldOrNew) {
  const unsigned seed =
      static_cast<unsigned>(EnvNumber("SPINWORD_KILL_SEED", std::random_device()()));
  const int rounds = EnvNumber("SPINWORD_KILL_ROUNDS", 24);
  std::mt19937 random(seed);
  SCOPED_TRACE("SPINWORD_KILL_SEED=" + std::to_string(seed));

  std::string start;
  for (int n = 1; n <= kStartRecords; ++n) start += Record("OLD", "OLD " + std::to_string(n));
  std::string importText, imported;
  for (int n = 1; n <= kImportRecords; ++n) {
    importText += "IMPORTED\tIMP " + std::to_string(n) + "\n";
    imported += Record("IMPORTED", "IMP " + std::to_string(n));
  }
  TempDir work;
  WriteBytes(work / "import.txt", importText);
  int serial = 0;

  const auto editor = [&](const TempDir& dir, const Session& s) {
    WriteBytes(dir / "keys.txt", s.keys);
    return std::vector<std::string>{SPINWORD_BINARY,     "--headless", "--dir",
                                    dir.path().string(), "--keys",     (dir / "keys.txt").string()};
  };
  const auto import = [&](const TempDir& dir) {
    return std::vector<std::string>{SPINWORD_BINARY, "--import-puzzles",
                                    (work / "import.txt").string(), "--dir", dir.path().string()};
  };

  // Whole runs first: they must end in their last state, and their length
  // sets the span the kills fall in.
  Clock::duration editorSpan, importSpan;
  {
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", start);
    const Session s = MakeSession(random, start, serial);
    const auto begin = Clock::now();
    ASSERT_EQ(Child(editor(dir, s)).Wait(), 0);
    editorSpan = Clock::now() - begin;
    ASSERT_EQ(ReadBytes(dir / "SPINWORD.DAT"), s.states.back());
    const auto again = Clock::now();
    ASSERT_EQ(Child(import(dir)).Wait(), 0);
    importSpan = Clock::now() - again;
    ASSERT_EQ(ReadBytes(dir / "SPINWORD.DAT"), s.states.back() + imported);
  }

  int killed = 0, finished = 0, tornDeletions = 0, leftovers = 0;
  const auto at = [&](Clock::duration span) {
    return std::chrono::microseconds(
        random() % (std::chrono::duration_cast<std::chrono::microseconds>(span).count() + 1));
  };
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", start);
    const Session s = MakeSession(random, start, serial);
    const int kind = round % 3;  // the editor, an import, or both at once
    std::vector<Child> children;
    std::vector<Clock::duration> when;
    if (kind != 1) children.emplace_back(editor(dir, s)), when.push_back(at(editorSpan));
    if (kind != 0) children.emplace_back(import(dir)), when.push_back(at(importSpan));
    const auto begin = Clock::now();
    const size_t first = when.size() == 2 && when[1] < when[0] ? 1 : 0;
    for (size_t i : {first, 1 - first}) {
      if (i >= children.size()) continue;
      std::this_thread::sleep_until(begin + when[i]);
      (children[i].Kill() ? killed : finished) += 1;
    }
    leftovers += RemoveLeftovers(dir.path());

    const std::string file = ReadBytes(dir / "SPINWORD.DAT");
    ASSERT_EQ(file.size() % 60, 0u) << "a torn record";
    if (kind == 0) {
      const bool torn = OneOf(file, s.torn) && !OneOf(file, s.states);
      tornDeletions += torn;
      EXPECT_TRUE(OneOf(file, s.states) || torn) << "not a state the editor made";
    } else if (kind == 1) {
      EXPECT_TRUE(file == start || file == start + imported) << "an import half done";
    } else {
      // Which of the two had the file first decides what the editor's
      // numbers point at: each field must be one some run wrote.
      std::set<std::string> categories, puzzles;
      const auto know = [&](const std::string& f) {
        for (size_t r = 0; r < f.size(); r += 60) {
          categories.insert(f.substr(r, 20));
          puzzles.insert(f.substr(r + 20, 40));
        }
      };
      for (const auto* files : {&s.states, &s.torn})
        for (const std::string& f : *files) know(f);
      know(imported);
      for (size_t r = 0; r < file.size(); r += 60)
        ASSERT_TRUE(categories.count(file.substr(r, 20)) && puzzles.count(file.substr(r + 20, 40)))
            << "a record nobody wrote: " << file.substr(r, 60);
    }
  }
  std::cout << "kill test: " << rounds << " rounds, " << killed << " runs killed mid-way, "
            << finished << " ended first; " << tornDeletions
            << " deletions caught between write and cut; " << leftovers
            << " hidden import files left (seed " << seed << ")\n";
}

}  // namespace
}  // namespace spin
