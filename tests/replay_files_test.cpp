// The files around a recording and its replay: every file the program
// writes kept off the data files of the folder in use and of the recorded
// one; a recording's target that takes no writing refused before the run;
// an older recording that names its folder, read no further than the game
// takes; and the replay's own folder taken away whatever ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "data/champions.h"
#include "file_faults.h"
#include "recorded_game.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::ReadBytes;
using testing::RecordGame;
using testing::TempDir;
using testing::Words;
using testing::WriteBytes;

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string err;
};

// The program with `args` (words for the shell) in `cwd`, with no display
// to open a window on.
Outcome Spinword(const std::string& args, const std::filesystem::path& cwd,
                 const std::string& environment = "") {
  TempDir capture;
  const std::string err = (capture / "err").string();
  const int status =
      std::system(("cd '" + cwd.string() +
                   "' && env -u DISPLAY -u WAYLAND_DISPLAY "
                   "-u SDL_VIDEODRIVER " +
                   environment + " " + SPINWORD_BINARY + " " + args + " </dev/null 2>'" + err + "'")
                      .c_str());
  Outcome o;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.err = ReadBytes(err);
  return o;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A recording as the program wrote it before recordings held their data
// files: the folder named, the files by their fingerprints alone.
std::string OlderForm(const std::string& text, const std::filesystem::path& folder) {
  std::string older = std::regex_replace(text, std::regex("<data [^>]*>\n"), "");
  older = std::regex_replace(older, std::regex("(<file [A-Z.]+ [0-9a-f]+) [0-9]+>"), "$1>");
  const size_t header = older.find('\n', older.find("<time-of-day")) + 1;
  return older.insert(header, "<dir " + folder.string() + ">\n");
}

// A data folder and a recorded one, each with its two files, and a game
// recorded in the recorded one (as it is now, and in the older form that
// names it).
class ReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TempDir* folder : {&data_, &recorded_}) {
      testing::WriteSamePhrase(*folder / "SPINWORD.DAT");
      ASSERT_EQ(Words(WriteDefaultChampions(*folder / "CHAMP.DAT")), "");
    }
    screen_ = RecordGame("N N 1 \"ANN\" <Enter> <wait 6> <F1> <wait 4> L <wait 2>",
                         recorded_.path(), work_ / "game.rec");
    WriteBytes(work_ / "older.rec", OlderForm(ReadBytes(work_ / "game.rec"), recorded_.path()));
    Keep();
  }
  // What the two folders hold, to see that a run changed nothing there.
  void Keep() {
    kept_.clear();
    for (const TempDir* folder : {&data_, &recorded_})
      for (const char* name : {"SPINWORD.DAT", "CHAMP.DAT"})
        kept_.push_back(ReadBytes(*folder / name));
  }
  void ExpectKept() {
    std::vector<std::string> now;
    for (const TempDir* folder : {&data_, &recorded_})
      for (const char* name : {"SPINWORD.DAT", "CHAMP.DAT"})
        now.push_back(ReadBytes(*folder / name));
    EXPECT_TRUE(now == kept_) << "a data file was written";
  }

  TempDir data_, recorded_, work_;
  std::string screen_;
  std::vector<std::string> kept_;
};

TEST_F(ReplayFiles, AnOlderRecordingReplaysFromTheFolderItNamesOnACopy) {
  const Outcome o = Spinword("--headless --replay older.rec --screen-text end.txt", work_.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadBytes(work_ / "end.txt"), screen_);
  ExpectKept();
  // Named nowhere, or gone: --dir is asked for.
  const struct {
    const char* what;
    std::string text;
    std::string said;
  } cases[] = {
      {"a folder that is gone", OlderForm(ReadBytes(work_ / "game.rec"), work_ / "gone"),
       "the folder it names, " + (work_ / "gone").string() +
           ", does not exist; give a folder "
           "that holds the recorded files with --dir"},
      {"no folder",
       std::regex_replace(ReadBytes(work_ / "older.rec"), std::regex("<dir [^>]*>\n"), ""),
       "the recording holds no data files and names no folder; give a folder that holds the "
       "recorded files with --dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(work_ / "other.rec", c.text);
    Outcome refused = Spinword("--headless --replay other.rec", work_.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Has(refused.err, c.said)) << refused.err;
    Outcome given = Spinword("--headless --replay other.rec --dir " + recorded_.path().string() +
                                 " --screen-text end2.txt",
                             work_.path());
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(ReadBytes(work_ / "end2.txt"), screen_);
  }
}

TEST_F(ReplayFiles, AnOlderRecordingsFolderIsReadNoFurtherThanTheGameTakes) {
  TempDir tmp;
  const std::string environment = "TMPDIR='" + tmp.path().string() + "'";
  const struct {
    const char* what;
    std::function<void()> make;
    std::string said;
  } cases[] = {
      {"a puzzle file of 2 GiB, sparse",
       [&] { std::filesystem::resize_file(recorded_ / "SPINWORD.DAT", 2LL << 30); },
       "cannot copy " + (recorded_ / "SPINWORD.DAT").string() +
           ": it is larger than the 1966049 bytes the game takes"},
      {"a top ten of a byte more than eleven records",
       [&] { WriteBytes(recorded_ / "CHAMP.DAT", std::string(287, ' ')); },
       "cannot copy " + (recorded_ / "CHAMP.DAT").string() +
           ": it is larger than the 286 bytes the game takes"},
      {"a named pipe, not waited on",
       [&] {
         std::filesystem::remove(recorded_ / "SPINWORD.DAT");
         ASSERT_EQ(::mkfifo((recorded_ / "SPINWORD.DAT").c_str(), 0644), 0);
       },
       "it is a named pipe, not a file"},
      {"a symbolic link to a readable file, not followed",
       [&] {
         std::filesystem::rename(recorded_ / "CHAMP.DAT", work_ / "elsewhere.dat");
         std::filesystem::create_symlink(work_ / "elsewhere.dat", recorded_ / "CHAMP.DAT");
       },
       "cannot copy " + (recorded_ / "CHAMP.DAT").string() +
           ": it is a symbolic link, and SPINWORD does not follow links to its data files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.make();
    const Outcome o = Spinword("--headless --replay older.rec", work_.path(), environment);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, c.said)) << o.err;
    EXPECT_TRUE(FilesIn(tmp.path()).empty()) << "the replay's folder was left behind";
    std::filesystem::remove(recorded_ / "SPINWORD.DAT");
  }
}

TEST_F(ReplayFiles, EveryWrittenFileIsKeptOffTheDataFilesOfBothFolders) {
  // Ways to a data file: by name in other letters, a symbolic link to it, a
  // second (hard) name of it.
  const std::filesystem::path d = data_.path(), r = recorded_.path(), w = work_.path();
  std::filesystem::create_symlink(d / "CHAMP.DAT", w / "to-data-top.wav");
  std::filesystem::create_hard_link(d / "SPINWORD.DAT", w / "data-puzzles.json");
  std::filesystem::create_symlink(r / "CHAMP.DAT", w / "to-recorded-top.wav");
  std::filesystem::create_hard_link(r / "SPINWORD.DAT", w / "recorded-puzzles.json");
  std::filesystem::create_directory(w / "out");
  std::filesystem::create_symlink(d / "CHAMP.DAT", w / "out" / "menu.png");
  WriteBytes(w / "keys.txt", "N\n<snap menu>\n");
  const std::string inData = ": it would take the place of ";
  const std::string script = "--headless --dir " + d.string();
  const std::string replayInData = "--headless --replay game.rec --dir " + d.string();
  const std::string replayOfRecorded = "--headless --replay older.rec";
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      // The data folder in use: a scripted run's, a window's, a replay's --dir.
      {script + " --screen-text " + (d / "SPINWORD.DAT").string(),
       "--screen-text: cannot write " + (d / "SPINWORD.DAT").string() + inData +
           "SPINWORD.DAT in the data folder"},
      {script + " --screenshot " + (d / "champ.dat").string(), "CHAMP.DAT in the data folder"},
      {script + " --audio to-data-top.wav", "--audio: cannot write to-data-top.wav" + inData},
      {script + " --state data-puzzles.json", "SPINWORD.DAT in the data folder"},
      {script + " --keys keys.txt --out out",
       "key script line 2, token <snap menu>: cannot write out/menu.png" + inData + "CHAMP.DAT"},
      {"--dir " + d.string() + " --record " + (d / "SPINWORD.DAT").string(),
       "--record: cannot write " + (d / "SPINWORD.DAT").string() + inData +
           "SPINWORD.DAT in the data folder"},
      {"--dir " + d.string() + " --record " + (d / "Champ.Dat").string(),
       "CHAMP.DAT in the data folder"},
      {"--dir " + d.string() + " --record to-data-top.wav", "CHAMP.DAT in the data folder"},
      {replayInData + " --screen-text " + (d / "CHAMP.DAT").string(),
       "CHAMP.DAT in the data folder"},
      {replayInData + " --state data-puzzles.json", "SPINWORD.DAT in the data folder"},
      // The folder an older recording names: the replay plays on a copy,
      // and writes none of its files either.
      {replayOfRecorded + " --screen-text " + (r / "CHAMP.DAT").string(),
       "--screen-text: cannot write " + (r / "CHAMP.DAT").string() + inData +
           "CHAMP.DAT in the recorded folder"},
      {replayOfRecorded + " --screenshot " + (r / "spinword.dat").string(),
       "SPINWORD.DAT in the recorded folder"},
      {replayOfRecorded + " --audio to-recorded-top.wav", "CHAMP.DAT in the recorded folder"},
      {replayOfRecorded + " --state recorded-puzzles.json", "SPINWORD.DAT in the recorded folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Spinword(c.args, w);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, c.said)) << o.err;
    ExpectKept();
  }
}

TEST(RecordingTarget, OneThatTakesNoWritingIsRefusedBeforeTheRun) {
  TempDir dir;
  testing::WriteSamePhrase(dir / "SPINWORD.DAT");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const struct {
    std::string target;
    std::string said;
  } cases[] = {
      {"/dev/full", "cannot write /dev/full: it is a device, not a file"},
      {"/dev/null", "cannot write /dev/null: it is a device, not a file"},
      {"/proc/version", "cannot write /proc/version: "},
      {"folder", "cannot write folder: it is a folder"},
      {"fifo", "cannot write fifo: it is a named pipe, not a file"},
      {"none/game.rec", "cannot write none/game.rec: the folder does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Outcome o = Spinword("--dir . --record " + c.target, dir.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "spinword: --record: " + c.said)) << o.err;
  }
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"SPINWORD.DAT", "fifo", "folder"}));
  // One that takes it, where no window can open: nothing is left of it.
  const Outcome o = Spinword("--dir . --record game.rec", dir.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.err, "No display is available")) << o.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "game.rec"));
}

// Starts the program with `args` and `environment`, signals as they are by
// default; its process id.
pid_t Start(std::vector<std::string> args, const std::vector<std::string>& environment) {
  args.insert(args.begin(), SPINWORD_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

TEST(ReplayFolder, ASignalThatEndsTheReplayTakesItsFolderAway) {
  TempDir dir, work;
  testing::WriteSamePhrase(dir / "SPINWORD.DAT");
  RecordGame(testing::FiveRounds(), dir.path(), work / "game.rec");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir tmp;
    // The top ten's writer holds its lock for seconds at the game's end.
    const pid_t pid = Start({"--headless", "--replay", (work / "game.rec").string()},
                            {"TMPDIR=" + tmp.path().string(), "SPINWORD_TEST_CHAMP_HOLD=5"});
    ASSERT_GT(pid, 0);
    // Its folder is made, and holds the files, before the program runs.
    for (int tries = 0; tries < 200 && FilesIn(tmp.path()).empty(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(FilesIn(tmp.path()).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(FilesIn(tmp.path()).empty()) << FilesIn(tmp.path())[0];
  }
}

}  // namespace
}  // namespace spin
