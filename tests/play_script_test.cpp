// play.sh, the script that starts the game: the program checks its arguments
// before the script touches anything. The script runs from a copy of the
// project's layout whose set-up installs and builds nothing and whose build
// is the program under test.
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
using testing::TempDir;
using testing::WriteBytes;

struct PlayRun {
  int status = -1;
  std::string out, err;
};

class PlayScript {
 public:
  PlayScript() {
    const std::filesystem::path root = project_.path();
    std::filesystem::copy_file(std::filesystem::path(SPINWORD_SOURCE_DIR) / "play.sh",
                               root / "play.sh");
    std::filesystem::create_directories(root / "scripts");
    WriteBytes(root / "scripts" / "setup.sh",
               "BUILD_PACKAGES=()\nensure_packages() { :; }\nbuild_spinword() { :; }\n"
               "quiet_build() { cat; }\n");
    std::filesystem::create_directories(root / "build" / "starter");
    std::filesystem::create_symlink(SPINWORD_BINARY, root / "build" / "spinword");
    std::filesystem::copy_file(SPINWORD_STARTER_DAT, root / "build" / "starter" / "SPINWORD.DAT");
  }

  // The data folder play.sh keeps for the user.
  std::filesystem::path DataFolder() const { return home_ / "data" / "spinword"; }
  const std::filesystem::path& Home() const { return home_.path(); }

  // Runs play.sh with `arguments` (shell words) and no display, from the home folder.
  PlayRun Run(const std::string& arguments) const {
    const std::string out = (home_ / "out").string(), err = (home_ / "err").string();
    const std::string command =
        "cd '" + home_.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" +
        home_.path().string() + "' XDG_DATA_HOME='" + (home_ / "data").string() + "' bash '" +
        (project_ / "play.sh").string() + "' " + arguments + " > '" + out + "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    PlayRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
  }

 private:
  TempDir project_, home_;
};

TEST(PlayScript, ArgumentsAreCheckedBeforeTheDataFolderIsMade) {
  PlayScript play;
  std::filesystem::create_directories(play.Home() / "mine");
  const struct {
    const char* arguments;
    int status;
    const char* err;  // a part of standard error
  } refused[] = {
      {"-V", 2, "spinword: unknown option -V\n"},
      {"--until", 2, "--until needs a value"},
      {"--headless --until Lunch", 2, "no phase is called Lunch"},
      {"--scale 2 --export-puzzles", 2, "are for the window"},
      {"", 1, "No display is available"},
      {"--mute", 1, "No display is available"},
      {"--dir mine --export-puzzles", 2, "there is no SPINWORD.DAT in mine"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arguments);
    const PlayRun run = play.Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(play.Home() / "data")) << "the data folder was made";
  }
  for (const char* info : {"--version", "--help", "-h"}) {
    SCOPED_TRACE(info);
    const PlayRun run = play.Run(info);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("spinword"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(play.Home() / "data"));
  }

  // A good command line that needs the data folder makes it, with the
  // starter puzzles.
  const PlayRun run = play.Run("--export-puzzles");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Put the starter puzzles in"), std::string::npos);
  EXPECT_EQ(ReadBytes(play.DataFolder() / "SPINWORD.DAT"), ReadBytes(SPINWORD_STARTER_DAT));
  EXPECT_GT(run.out.size(), 1000u);
}

}  // namespace
}  // namespace spin
