// The program as a shell starts it: with a standard stream closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_faults.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::ReadBytes;
using testing::RecordBytes;
using testing::TempDir;
using testing::WriteBytes;

// Runs the program with `arguments` through the shell; its exit status.
int Spinword(const std::string& arguments) {
  const int status = std::system((std::string(SPINWORD_BINARY) + " " + arguments).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A closed standard stream must not be handed to SPINWORD.DAT by the next
// open: what the program writes to the stream would land in the file.
TEST(StandardStreams, AClosedStreamNeverBecomesTheDataFile) {
  TempDir dir, work;
  const std::string records = RecordBytes("OLD", "PUZZLE") + RecordBytes("OTHER", "ONE");
  WriteBytes(work / "keys.txt", "N Y <snap menu>");
  // The snapshot's text file cannot be written (a folder has its name), so a
  // message goes to standard error while the editor holds the file.
  std::filesystem::create_directories(work / "out" / "menu.txt");
  const struct {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"editor, errors closed", "--headless --dir " + Quoted(dir.path()) + " --keys " +
                                    Quoted(work / "keys.txt") + " --out " + Quoted(work / "out") +
                                    " 2>&-"},
      {"export, everything closed",
       "--export-puzzles --dir " + Quoted(dir.path()) + " <&- >&- 2>&-"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "SPINWORD.DAT", records);
    Spinword(c.arguments);
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), records) << c.name;
  }
}

}  // namespace
}  // namespace spin
