// The program as a shell starts it: with a standard stream closed, and with a
// puzzle file that is there but cannot be reached.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "entry/command_line.h"
#include "file_faults.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::AsUnprivileged;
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

// An export whose output was closed at start went to /dev/null: it fails, so
// that a script checking the status does not take it for a copy.
TEST(StandardStreams, AnExportIntoAClosedOutputFails) {
  TempDir dir, work;
  WriteBytes(dir / "SPINWORD.DAT", RecordBytes("OLD", "PUZZLE"));
  const std::string err = (work / "err.txt").string();
  EXPECT_EQ(Spinword("--export-puzzles --dir " + Quoted(dir.path()) + " >&- 2> '" + err + "'"), 2);
  EXPECT_EQ(ReadBytes(err),
            "spinword: --export-puzzles: standard output is closed; nothing was exported\n");
  // Closed input or errors alone do not stand in its way.
  EXPECT_EQ(Spinword("--export-puzzles --dir " + Quoted(dir.path()) + " <&- 2>&- > '" +
                     (work / "out.txt").string() + "'"),
            0);
  EXPECT_EQ(ReadBytes(work / "out.txt"), "OLD\tPUZZLE\n");
}

TEST(StartUp, APuzzleFileThatCannotBeReachedIsNamedNotMissing) {
  // A game started on it says so on its screen, and on standard error.
  TempDir dir, work;
  std::filesystem::create_symlink("SPINWORD.DAT", dir / "SPINWORD.DAT");
  const std::string err = (work / "err.txt").string();
  WriteBytes(work / "keys.txt", "N N 1 <Enter>");
  EXPECT_EQ(
      Spinword("--headless --dir " + Quoted(dir.path()) + " --keys " + Quoted(work / "keys.txt") +
               " --screen-text " + Quoted(work / "screen.txt") + " 2> '" + err + "'"),
      1);
  const std::string sentence =
      "SPINWORD.DAT is a symbolic link, and SPINWORD does not follow links to its data files: "
      "put the file itself there.";
  EXPECT_EQ(ReadBytes(err), "spinword: " + sentence + "\n");
  // On the screen, broken between words at the 80th column.
  std::string shown = ReadBytes(work / "screen.txt").substr(0, sentence.size() + 2);
  std::replace(shown.begin() + 1, shown.end() - 1, '\n', ' ');
  EXPECT_EQ(shown, "\n" + sentence + "\n");

  // A folder whose names can be read but whose files cannot be reached.
  TempDir closed;
  WriteBytes(closed / "SPINWORD.DAT", RecordBytes("A", "B"));
  std::filesystem::permissions(closed.path(), std::filesystem::perms(0644));
  std::ostringstream captured;
  std::streambuf* const cerr = std::cerr.rdbuf(captured.rdbuf());
  int status = 0;
  {
    AsUnprivileged user;
    std::string args[] = {"spinword", "--headless", "--dir", closed.path().string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    status = ExitCode(Main(4, argv, [](char**, const std::filesystem::path&, const WindowOptions&) {
      ADD_FAILURE() << "a headless run asked for the window";
      return ExitStatus::Failed;
    }));
  }
  std::cerr.rdbuf(cerr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(captured.str().substr(0, captured.str().find('\n') + 1),
            "spinword: --dir: the files in the directory " + closed.path().string() +
                " cannot be reached (no permission)\n");
}

}  // namespace
}  // namespace spin
