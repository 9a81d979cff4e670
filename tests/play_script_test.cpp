// play.sh, the script that starts the game: the program checks its arguments
// before the script touches anything. The script runs from a copy of the
// project's layout whose set-up installs and builds nothing and whose build
// is the program under test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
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

  // Runs play.sh with `arguments` (shell words) and no display, from the
  // home folder, with XDG_DATA_HOME `data` (by default the home's data/).
  PlayRun Run(const std::string& arguments, std::optional<std::string> data = {}) const {
    const std::string out = (home_ / "out").string(), err = (home_ / "err").string();
    const std::string command =
        "cd '" + home_.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" +
        home_.path().string() + "' XDG_DATA_HOME='" + data.value_or((home_ / "data").string()) +
        "' bash '" + (project_ / "play.sh").string() + "' " + arguments + " > '" + out + "' 2> '" +
        err + "'";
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
  // A replay plays on the recording's own files, in a folder of its own:
  // the player's data folder is neither made nor touched.
  const std::string recording =
      (std::filesystem::path(SPINWORD_SOURCE_DIR) / "fuzz" / "corpus" / "replay" / "game").string();
  {
    const PlayRun run = play.Run("--headless --replay '" + recording + "' --screen-text end.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    // The game's second round, where the recording ends.
    EXPECT_NE(ReadBytes(play.Home() / "end.txt").find("Round  2"), std::string::npos);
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
  EXPECT_EQ(run.err, "spinword: put the starter puzzles in " + play.DataFolder().string() + "\n");
  EXPECT_EQ(ReadBytes(play.DataFolder() / "SPINWORD.DAT"), ReadBytes(SPINWORD_STARTER_DAT));
  EXPECT_GT(run.out.size(), 1000u);
}

// The player's data folder is the program's to choose, make and fill, by the
// rules of an installed spinword: play.sh asks it to, and does none of it
// itself.
TEST(PlayScript, TheDataFolderIsMadeAndFilledByTheProgramsRules) {
  const struct {
    const char* name;
    std::string data;    // XDG_DATA_HOME, "" for the home's data/
    std::string folder;  // the folder, under the home
    std::function<void(const std::filesystem::path& folder)> before;
    int status;
    std::string err;  // a part of standard error
  } cases[] = {
      {"made for the player alone, filled whole", "", "data/spinword",
       [](const std::filesystem::path&) {}, 0, "put the starter puzzles in"},
      {"a relative XDG_DATA_HOME is no place: the home's folder", "data", ".local/share/spinword",
       [](const std::filesystem::path&) {}, 0, "put the starter puzzles in"},
      {"a folder others may write is refused", "", "data/spinword",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder);
         std::filesystem::permissions(folder, std::filesystem::perms::all);
       },
       2, "may be written by other users (mode 0777)"},
      {"an existing puzzle file is kept", "", "data/spinword",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder);
         std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
         WriteBytes(folder / "SPINWORD.DAT", testing::RecordBytes("MINE", "PUZZLE"));
       },
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayScript play;
    const std::filesystem::path folder = play.Home() / c.folder;
    c.before(folder);
    const std::string before = std::filesystem::exists(folder / "SPINWORD.DAT")
                                   ? ReadBytes(folder / "SPINWORD.DAT")
                                   : ReadBytes(SPINWORD_STARTER_DAT);
    const PlayRun run =
        c.data.empty() ? play.Run("--export-puzzles") : play.Run("--export-puzzles", c.data);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (!c.data.empty()) {
      EXPECT_FALSE(std::filesystem::exists(play.Home() / c.data));
    }
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(folder / "SPINWORD.DAT"));
      continue;
    }
    EXPECT_TRUE(ReadBytes(folder / "SPINWORD.DAT") == before) << "the puzzle file differs";
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    // Nothing beside it: the file was written whole and put in place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace
}  // namespace spin
