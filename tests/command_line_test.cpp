// The scripted-run contract, on the real program: its command-line errors and
// their exit statuses, the --max-seconds guard, dumps that fail without
// leaving files behind, and a replay that gives the same dumps byte for byte;
// and the two programs: all but the window without SDL, the window beside it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_faults.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::ReadBytes;
using testing::RecordBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

struct Launch {
  std::vector<std::string> args;
  std::filesystem::path cwd = ".";
  std::filesystem::path input = "/dev/null";  // standard input
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool unprivileged = false;  // run as nobody, so that permission bits bite for root too
  std::filesystem::path program = SPINWORD_BINARY;
  std::vector<std::string> environment = {};  // NAME=value, added to the program's
};

// Runs the program and waits for it.
Outcome Spinword(const Launch& launch) {
  TempDir capture;
  const std::string outFile = (capture / "out").string(), errFile = (capture / "err").string();
  std::vector<std::string> args{launch.program.string()};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(launch.input.c_str(), O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(launch.cwd.c_str()) != 0)
      ::_exit(126);
    rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
    ::signal(SIGXFSZ, SIG_IGN);
    if (launch.fileSizeLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &limit);
    // The program is opened before the user changes, so that a checkout in a
    // private home folder (one that nobody may enter) runs as well.
    const int program = ::open(argv[0], O_RDONLY | O_CLOEXEC);
    if (program < 0) ::_exit(127);
    if (launch.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(126);
    for (const std::string& variable : launch.environment)
      if (::putenv(const_cast<char*>(variable.c_str())) != 0) ::_exit(126);
    ::fexecve(program, argv.data(), environ);
    ::_exit(127);
  }
  Outcome o;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return o;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = ReadBytes(outFile);
  o.err = ReadBytes(errFile);
  return o;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The files in a folder, hidden ones too.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScriptedRun, BadCommandLinesAndKeyScriptsAreExitTwoWithThePlaceNamed) {
  TempDir dir;
  const std::filesystem::path d = dir.path();
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(d / "folder");
  WriteBytes(d / "a-file", "");
  // Ways to a data file: a link to where folder/SPINWORD.DAT would be, a
  // second name of CHAMP.DAT, a link to it where a snapshot goes.
  WriteBytes(d / "CHAMP.DAT", "");
  std::filesystem::create_symlink("folder/SPINWORD.DAT", d / "shot.png");
  std::filesystem::create_hard_link(d / "CHAMP.DAT", d / "folder" / "top.json");
  std::filesystem::create_symlink("CHAMP.DAT", d / "menu.png");
  std::string longPath;
  while (longPath.size() <= 4096) longPath += "folder/../";
  const std::string longQuote = "N\n\n\"" + std::string(2'000'000, 'A') + "\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string script;  // written to keys.txt when not empty
    std::string message;
  } cases[] = {
      {"an unknown option", {"--frobnicate"}, "", "unknown option --frobnicate"},
      {"an option with escapes", {"--\x1b[2J"}, "", "unknown option --\\x1B[2J"},
      {"a clock past midnight", {"--headless", "--clock", "86400"}, "", "--clock takes seconds"},
      {"a clock that is no number", {"--headless", "--clock", "noon"}, "", "--clock takes"},
      {"an unknown phase", {"--headless", "--until", "Lunch"}, "", "no phase is called Lunch"},
      {"no guard at all", {"--headless", "--max-seconds", "0"}, "", "--max-seconds takes"},
      {"a guard past a day", {"--headless", "--max-seconds", "1e308"}, "", "at most 86400"},
      {"a window option headless", {"--headless", "--scale", "2"}, "", "are for the window"},
      // A replay takes its keys, its clock and its data from the recording.
      {"a replay with keys of its own",
       {"--headless", "--replay", "a-file", "--keys", "keys.txt"},
       "N\n",
       "--replay takes its keys and clock from the recording: no --keys"},
      {"a replay at another time of day",
       {"--headless", "--replay", "a-file", "--clock", "5"},
       "",
       "--replay takes its keys and clock from the recording"},
      {"a replay recorded again",
       {"--replay", "a-file", "--record", "again.rec"},
       "",
       "--replay takes its keys and clock from the recording"},
      {"a replay exported",
       {"--replay", "a-file", "--export-puzzles"},
       "",
       "--replay is for the window"},
      {"an unknown key",
       {"--headless", "--keys", "keys.txt"},
       "N N\n\n<Bogus>\n",
       "key script line 3, token <Bogus>: unknown key name"},
      {"a wait of for ever",
       {"--headless", "--keys", "keys.txt"},
       "N\n<wait 1e308>\n",
       "key script line 2, token <wait 1e308>: the wait needs"},
      {"a terminal's escape in a script",
       {"--headless", "--keys", "keys.txt"},
       "\x1b]0;title\x07\n",
       "line 1, token \\x1B]0;title\\x07: a key is one character"},
      {"a character no key types",
       {"--headless", "--keys", "keys.txt"},
       "N \"CAF\xc3\xa9\"\n",
       "line 1, token \xc3\xa9: no key types this character"},
      {"a quote never closed",
       {"--headless", "--keys", "keys.txt"},
       longQuote,
       "line 3, token \"" + std::string(39, 'A') + "...: a quoted text must end"},
      {"a snapshot outside --out",
       {"--headless", "--keys", "keys.txt"},
       "N\n<snap ../x>\n",
       "key script line 2, token <snap ../x>"},
      {"a snapshot in a folder",
       {"--headless", "--keys", "keys.txt"},
       "<snap folder/x>\n",
       "key script line 1, token <snap folder/x>"},
      {"snapshots into a kernel folder",
       {"--headless", "--keys", "keys.txt", "--out", "/proc"},
       "N\n<snap shot>\n",
       "key script line 2, token <snap shot>: cannot write in /proc"},
      {"--out a file", {"--headless", "--out", "a-file"}, "", "--out: a-file is not a directory"},
      {"a key script that is a folder",
       {"--headless", "--keys", "folder"},
       "",
       "--keys: cannot read folder: it is a folder"},
      {"a key script that is a FIFO",
       {"--headless", "--keys", "fifo"},
       "",
       "--keys: cannot read fifo: it is not an ordinary file"},
      {"a missing key script",
       {"--headless", "--keys", "none.txt"},
       "",
       "--keys: cannot read none.txt: there is no such file"},
      {"puzzles from a folder",
       {"--import-puzzles", "folder", "--dir", "folder"},
       "",
       "--import-puzzles: cannot read folder: it is a folder"},
      {"puzzles from a FIFO",
       {"--import-puzzles", "fifo", "--dir", "folder"},
       "",
       "--import-puzzles: cannot read fifo: it is not an ordinary file"},
      {"a screenshot into no folder",
       {"--headless", "--screenshot", "none/s.png"},
       "",
       "--screenshot: cannot write in none: the folder does not exist"},
      {"a screenshot onto a folder",
       {"--headless", "--screenshot", "folder"},
       "",
       "--screenshot: cannot write folder: it is a folder"},
      {"audio onto a folder",
       {"--headless", "--audio", "folder"},
       "",
       "--audio: cannot write folder: it is a folder"},
      // A dump in place of a data file would go round the editor's lock.
      {"a screenshot onto the puzzle file",
       {"--headless", "--screenshot", "SPINWORD.DAT"},
       "",
       "--screenshot: cannot write SPINWORD.DAT: it would take the place of SPINWORD.DAT in the "
       "data folder"},
      {"the top ten by another path, in other letters",
       {"--headless", "--dir", "folder", "--audio", "./folder/../folder/champ.dat"},
       "",
       "--audio: cannot write ./folder/../folder/champ.dat: it would take the place of CHAMP.DAT"},
      {"a link to where the puzzle file would be",
       {"--headless", "--dir", "folder", "--screenshot", "shot.png"},
       "",
       "--screenshot: cannot write shot.png: it would take the place of SPINWORD.DAT"},
      {"a second name of the top ten",
       {"--headless", "--state", "folder/top.json"},
       "",
       "--state: cannot write folder/top.json: it would take the place of CHAMP.DAT"},
      {"a snapshot through a link to the top ten",
       {"--headless", "--keys", "keys.txt"},
       "N\n<snap menu>\n",
       "key script line 2, token <snap menu>: cannot write ./menu.png: it would take the place of "
       "CHAMP.DAT"},
      // Names and paths too long for the system, the dump's own or its
      // temporary file's, are caught before the run too.
      {"a name too long",
       {"--headless", "--screenshot", std::string(300, 'x') + ".png"},
       "",
       "its path is longer than the system allows"},
      {"a name too long for its temporary file",
       {"--headless", "--state", std::string(250, 'y')},
       "",
       "its path is longer than the system allows"},
      {"a path too long",
       {"--headless", "--screen-text", longPath + "s.txt"},
       "",
       "its path is longer than the system allows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.script.empty()) WriteBytes(d / "keys.txt", c.script);
    const std::vector<std::string> before = FilesIn(d);
    Outcome o = Spinword({c.args, d});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, c.message)) << o.err;
    EXPECT_LT(o.err.size(), 2000u);
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(FilesIn(d), before);  // nothing written
  }
}

TEST(CommandLine, AFolderThatCannotBeReachedIsNotCalledMissing) {
  TempDir dir;
  const std::filesystem::path d = dir.path();
  std::filesystem::create_directories(d / "shut" / "inside");
  std::filesystem::permissions(d / "shut", std::filesystem::perms(0600));  // no search
  std::filesystem::create_symlink("loop", d / "loop");
  std::string deep;
  while (deep.size() < 5000) deep += "folder/";
  struct Case {
    std::string dir;
    std::string message;
  } cases[] = {
      {"shut/inside", "cannot be reached: a folder on its path may not be entered"},
      {"loop", "cannot be reached: its name leads round a loop of symbolic links"},
      {deep, "cannot be reached: its path is longer than the system allows"},
      {"nowhere", "the directory nowhere does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir.substr(0, 40));
    Launch launch{{"--export-puzzles", "--dir", c.dir}, d};
    launch.unprivileged = true;
    Outcome o = Spinword(launch);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "spinword: --dir: ")) << o.err;
    EXPECT_TRUE(Has(o.err, c.message)) << o.err;
  }
}

TEST(ScriptedRun, StandardInputThatIsAFolderIsNoKeyScript) {
  TempDir dir;
  Outcome o = Spinword({{"--headless", "--keys", "-"}, dir.path(), dir.path()});
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(Has(o.err, "--keys: cannot read standard input: it is a folder")) << o.err;
}

TEST(ScriptedRun, SnapshotsIntoAFolderThatTakesNoFilesAreRefusedBeforeTheRun) {
  TempDir dir;
  std::filesystem::create_directory(dir / "shut");
  std::filesystem::permissions(
      dir / "shut", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                        std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  WriteBytes(dir / "keys.txt", "N\nN\n<snap menu>\n");
  Launch launch{{"--headless", "--keys", "keys.txt", "--out", "shut"}, dir.path()};
  launch.unprivileged = true;
  Outcome o = Spinword(launch);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(Has(o.err, "key script line 3, token <snap menu>: cannot write in shut")) << o.err;
  EXPECT_TRUE(FilesIn(dir / "shut").empty());
}

TEST(ScriptedRun, AMissingPuzzleFileEndsWithItsMessageAndStatusOne) {
  TempDir dir;
  WriteBytes(dir / "keys.txt", "N N 1 \"ANN\" <Enter>\n");
  Outcome o =
      Spinword({{"--headless", "--keys", "keys.txt", "--screen-text", "screen.txt"}, dir.path()});
  EXPECT_EQ(o.status, 1);
  // The screen keeps the game's words; standard error adds where and how to
  // put puzzles.
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(o.err,
            "spinword: SPINWORD.DAT file not found to run this program.\n"
            "It looks for SPINWORD.DAT in the folder\n"
            "  " +
                folder +
                "\n"
                "To fill it, copy the starter puzzles there (build/starter/SPINWORD.DAT,\n"
                "which the build makes), or import puzzles in the text form (such as\n"
                "data/starter_puzzles.txt, the starter set):\n"
                "  spinword --import-puzzles FILE --dir " +
                folder + "\n");
  const std::string screen = ReadBytes(dir / "screen.txt");
  EXPECT_TRUE(Has(screen, "\nSPINWORD.DAT file not found to run this program.\n"));
  EXPECT_FALSE(Has(screen, "import"));
}

TEST(ScriptedRun, MaxSecondsEndsTheRunWithStatusThreeAndItsDumps) {
  TempDir dir;
  WriteBytes(dir / "keys.txt", "<wait 100> N\n");
  Outcome o = Spinword({{"--headless", "--keys", "keys.txt", "--max-seconds", "10", "--screen-text",
                         "s.txt", "--screenshot", "s.png", "--audio", "s.wav", "--state", "s.json"},
                        dir.path()});
  EXPECT_EQ(o.status, 3);
  EXPECT_TRUE(Has(ReadBytes(dir / "s.txt"), "Do you want instructions (Y/N) ?"));
  EXPECT_EQ(ReadBytes(dir / "s.png").substr(1, 3), "PNG");
  EXPECT_TRUE(Has(ReadBytes(dir / "s.json"), "\"phase\": \"InstructionsPrompt\""));
  // Ten seconds of sound, to the sample.
  EXPECT_EQ(ReadBytes(dir / "s.wav").size(), 44u + 10 * 44100 * 2);
}

TEST(ScriptedRun, ADumpThatFailsLeavesNoFileBehind) {
  // Files may grow to 1500 bytes: the screen text and the state fit, a
  // screenshot and a second of sound do not. An older screenshot is left as
  // it was.
  TempDir dir;
  WriteBytes(dir / "keys.txt", "<wait 1>\n");
  WriteBytes(dir / "old.png", "an older picture");
  Launch launch{{"--headless", "--keys", "keys.txt", "--screen-text", "s.txt", "--screenshot",
                 "s.png", "--audio", "s.wav", "--state", "s.json"},
                dir.path()};
  launch.fileSizeLimit = 1500;
  Outcome o = Spinword(launch);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.err, "spinword: cannot write s.png: the file has reached the largest size"))
      << o.err;
  EXPECT_TRUE(Has(o.err, "spinword: cannot write s.wav")) << o.err;
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"keys.txt", "old.png", "s.json", "s.txt"}));
  launch.args[6] = "old.png";
  o = Spinword(launch);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(ReadBytes(dir / "old.png") == "an older picture");
}

TEST(ScriptedRun, AScreenshotTheDiskRefusesIsSaidInTheProgramsWordsOnly) {
  // The game screen's picture is larger than the file may grow, and than
  // what the stream keeps before it writes: the PNG library meets the
  // refusal itself.
  TempDir dir;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  WriteBytes(dir / "keys.txt", "N N 1 \"ANN\" <Enter> <wait 12>\n");
  Launch launch{{"--headless", "--keys", "keys.txt", "--screenshot", "s.png"}, dir.path()};
  launch.fileSizeLimit = 6000;
  Outcome o = Spinword(launch);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "spinword: cannot write s.png: the file has reached the largest size allowed\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "s.png"));
}

TEST(ScriptedRun, AFileSizeLimitIsAFailedWriteNotTheEndOfTheProgram) {
  // As a shell with `ulimit -f` starts it, the signal for a file grown past
  // the limit as it is by default.
  TempDir dir;
  const std::string err = (dir / "err").string();
  const int status =
      std::system(("cd '" + dir.path().string() + "' && ulimit -f 2 && exec " + SPINWORD_BINARY +
                   " --headless --screenshot s.png 2>'" + err + "'")
                      .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadBytes(err),
            "spinword: cannot write s.png: the file has reached the largest size allowed\n");
}

TEST(ScriptedRun, AReplayGivesTheSameDumpsByteForByte) {
  // A game to its first turn: the title, the names, the set-up splash, the
  // wheel's flourish with its clicks and the ding, the round's board; a
  // snapshot on the way.
  const std::string script =
      "N N 2 \"ANN\" <Enter> \"BOB\" <Enter> <wait 1.5> <snap splash> <wait 10>\n";
  std::vector<std::string> names = {"s.txt",          "s.png",          "s.wav",          "s.json",
                                    "out/splash.txt", "out/splash.png", "out/splash.json"};
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    TempDir dir;
    std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
    std::filesystem::create_directory(dir / "out");
    WriteBytes(dir / "keys.txt", script);
    Outcome o = Spinword({{"--headless", "--keys", "keys.txt", "--clock", "31415.92", "--out",
                           "out", "--screen-text", "s.txt", "--screenshot", "s.png", "--audio",
                           "s.wav", "--state", "s.json"},
                          dir.path()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::vector<std::string> dumps;
    for (const std::string& name : names) dumps.push_back(ReadBytes(dir / name));
    if (run == 0) {
      first = dumps;
      // Worth comparing: the game screen, and sound in the WAV.
      EXPECT_TRUE(Has(dumps[0], "Round  1")) << dumps[0];
      EXPECT_TRUE(Has(dumps[3], "\"phase\": \"AwaitCommand\"")) << dumps[3];
      EXPECT_TRUE(Has(dumps[4], "Setting up...")) << dumps[4];
      EXPECT_NE(dumps[2].find_first_not_of('\0', 44), std::string::npos);
      continue;
    }
    for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(dumps[i] == first[i]) << names[i];
  }
}

TEST(Programs, OnlyTheWindowsProgramLoadsSdl) {
  // What the dynamic loader maps for each program, listed without running it.
  struct Case {
    std::filesystem::path program;
    bool sdl;
  } cases[] = {{SPINWORD_BINARY, false}, {SPINWORD_WINDOW_BINARY, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.string());
    Launch launch{{"--version"}};
    launch.program = c.program;
    launch.environment = {"LD_TRACE_LOADED_OBJECTS=1"};
    Outcome o = Spinword(launch);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Has(o.out, "libc.so")) << o.out;
    EXPECT_EQ(Has(o.out, "libSDL2"), c.sdl) << o.out;
  }
}

TEST(Programs, TheWindowIsTheProgramBesideSpinwordWithTheSameCommandLine) {
  // spinword copied into a folder of its own, with a stand-in for the window's
  // program that shows what it was given.
  TempDir dir;
  std::filesystem::create_directory(dir / "bin");
  const std::filesystem::path spinword = dir / "bin/spinword", window = dir / "bin/spinword-window";
  std::filesystem::copy_file(SPINWORD_BINARY, spinword);
  WriteBytes(window, "#!/bin/sh\nprintf '[%s]' \"$@\"\nexit 7\n");
  std::filesystem::permissions(window, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  Launch launch{{"--dir", ".", "--scale", "2", "--mute"}, dir.path()};
  launch.program = spinword;
  Outcome o = Spinword(launch);
  EXPECT_EQ(o.status, 7) << o.err;
  EXPECT_EQ(o.out, "[--dir][.][--scale][2][--mute]");

  // Neither a bad command line nor --version needs it.
  std::filesystem::remove(window);
  launch.args = {"--scale", "0"};
  o = Spinword(launch);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(Has(o.err, "--scale takes a whole number")) << o.err;
  launch.args = {"--version"};
  EXPECT_EQ(Spinword(launch).status, 0);

  // Without it, the window cannot open, and the message says why.
  launch.args = {"--mute"};
  o = Spinword(launch);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "spinword: cannot open the window: its program " + window.string() +
                       " cannot be started: there is no such file\n");
}

// A copy of spinword laid out as an install lays it out: the program in
// bin/, the starter set in share/spinword, the window's program in
// libexec/spinword; a home folder and a current folder beside them.
struct InstalledCopy {
  TempDir root;
  std::filesystem::path program = root / "bin/spinword";
  std::filesystem::path home = root / "home", work = root / "work";
  std::string starter = RecordBytes("STARTER", "THE STARTER SET");

  explicit InstalledCopy(bool withStarterSet = true) {
    for (const char* folder : {"bin", "home", "work"})
      std::filesystem::create_directory(root / folder);
    std::filesystem::copy_file(SPINWORD_BINARY, program);
    if (!withStarterSet) return;
    const std::filesystem::path data = root / "bin" / SPINWORD_DATA_FROM_PROGRAM;
    std::filesystem::create_directories(data);
    WriteBytes(data / "SPINWORD.DAT", starter);
  }
  Outcome Run(std::vector<std::string> args, std::vector<std::string> environment) const {
    Launch launch{std::move(args), work};
    launch.program = program;
    launch.environment = std::move(environment);
    return Spinword(launch);
  }
};

TEST(DataFolder, WithoutDirTheFolderIsChosenByWhatIsThereAndTheStarterSetFillsAFreshOne) {
  // Each case's puzzles tell which folder the export read.
  struct Case {
    const char* name;
    bool installed;
    std::string xdg;                          // XDG_DATA_HOME, under the root unless ""
    std::function<void(InstalledCopy&)> set;  // what is there before the run
    std::vector<std::string> args;
    std::string puzzles;  // the export's output, "" when it fails
    std::string seeded;   // the folder the starter set was put in, under the root, or ""
  };
  const std::string starterLine = "STARTER\tTHE STARTER SET\n";
  auto put = [](const char* folder, const char* category) {
    return [=](InstalledCopy& c) {
      std::filesystem::create_directories(c.root / folder);
      WriteBytes(c.root / folder / "SPINWORD.DAT", RecordBytes(category, "PUZZLE"));
    };
  };
  const Case cases[] = {
      {"a fresh data folder is filled",
       true,
       "xdg",
       [](InstalledCopy&) {},
       {},
       starterLine,
       "xdg/spinword"},
      {"no XDG_DATA_HOME: the home folder's",
       true,
       "",
       [](InstalledCopy&) {},
       {},
       starterLine,
       "home/.local/share/spinword"},
      {"an existing file is the player's",
       true,
       "xdg",
       put("xdg/spinword", "MINE"),
       {},
       "MINE\tPUZZLE\n",
       ""},
      {"a current folder with the puzzles wins",
       true,
       "xdg",
       put("work", "HERE"),
       {},
       "HERE\tPUZZLE\n",
       ""},
      {"--dir wins over both",
       true,
       "xdg",
       put("work", "HERE"),
       {"--dir", "../own"},
       "OWN\tPUZZLE\n",
       ""},
      {"not installed: the current folder, as from the build",
       false,
       "xdg",
       [](InstalledCopy&) {},
       {},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledCopy copy(c.installed);
    c.set(copy);
    put("own", "OWN")(copy);
    std::vector<std::string> args{"--export-puzzles"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o =
        copy.Run(args, {"HOME=" + copy.home.string(),
                        "XDG_DATA_HOME=" + (c.xdg.empty() ? "" : (copy.root / c.xdg).string())});
    EXPECT_EQ(o.status, c.puzzles.empty() ? 2 : 0) << o.err;
    EXPECT_EQ(o.out, c.puzzles);
    const bool madeXdg = std::filesystem::exists(copy.root / "xdg/spinword");
    const bool madeHome = std::filesystem::exists(copy.home / ".local");
    EXPECT_EQ(madeXdg, c.seeded == "xdg/spinword" || c.puzzles == "MINE\tPUZZLE\n");
    EXPECT_EQ(madeHome, c.seeded.starts_with("home"));
    if (!c.seeded.empty()) {
      const std::filesystem::path folder = copy.root / c.seeded;
      EXPECT_EQ(ReadBytes(folder / "SPINWORD.DAT"), copy.starter);
      EXPECT_EQ(o.err, "spinword: put the starter puzzles in " + folder.string() + "\n");
      // Made for its owner alone, as the desktop's rules ask.
      EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
      // The second start finds it filled and says nothing.
      const Outcome again =
          copy.Run(args, {"HOME=" + copy.home.string(),
                          "XDG_DATA_HOME=" + (c.xdg.empty() ? "" : (copy.root / c.xdg).string())});
      EXPECT_EQ(again.out, c.puzzles);
      EXPECT_EQ(again.err, "");
    }
    if (c.puzzles == "MINE\tPUZZLE\n") {
      EXPECT_EQ(ReadBytes(copy.root / "xdg/spinword/SPINWORD.DAT"), RecordBytes("MINE", "PUZZLE"));
    }
  }
}

TEST(DataFolder, AFolderThatCannotBeMadeOrNamedIsExitTwoWithItsReason) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const InstalledCopy&)> environment;
    std::string message;  // a part of standard error
  } cases[] = {
      {"XDG_DATA_HOME is a file",
       [](const InstalledCopy& c) {
         WriteBytes(c.root / "file", "");
         return std::vector<std::string>{"XDG_DATA_HOME=" + (c.root / "file").string()};
       },
       "spinword: the data folder: the folder " + std::string("{root}/file/spinword") +
           " cannot be made"},
      {"a relative XDG_DATA_HOME or HOME is not taken from the current folder",
       [](const InstalledCopy&) {
         return std::vector<std::string>{"XDG_DATA_HOME=xdg", "HOME=home"};
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledCopy copy;
    std::vector<std::string> environment = c.environment(copy);
    Launch launch{{"--export-puzzles"}, copy.work};
    launch.program = copy.program;
    launch.environment = environment;
    launch.unprivileged = c.message.empty();
    if (launch.unprivileged && ::geteuid() != 0) continue;
    const Outcome o = Spinword(launch);
    if (c.message.empty()) {
      // Run as nobody: the home folder the system names for it is tried,
      // and cannot be made. (Another user's would be real.)
      EXPECT_EQ(o.status, 2) << o.err;
      EXPECT_TRUE(Has(o.err, "spinword: the data folder: the folder /")) << o.err;
      EXPECT_FALSE(std::filesystem::exists(copy.work / "xdg"));
      EXPECT_FALSE(std::filesystem::exists(copy.work / "home"));
      continue;
    }
    std::string message = c.message;
    message.replace(message.find("{root}"), 6, copy.root.path().string());
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, message)) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

// The player's own data folder is used only when it is the player's alone:
// in a folder others may write (a world-writable XDG_DATA_HOME), another
// user could have made spinword/ with a CHAMP.DAT link to the player's
// notes, and a game's end would write the top ten over them. Played as
// nobody; the other user is root.
TEST(DataFolder, AFolderAnotherUserOwnsOrOthersMayWriteIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "It needs two users: run as root, it plays as nobody.";
  constexpr uid_t kPlayer = 65534;
  constexpr gid_t kPlayersGroup = 65534;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> make;  // spinword/ in a shared folder
    std::string refusal;  // a part of standard error, or "" when the folder is used
  } cases[] = {
      {"another user's folder, with a link to the player's notes",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder);
         std::filesystem::permissions(folder, std::filesystem::perms::all);
         std::filesystem::create_symlink(folder.parent_path() / "notes.txt", folder / "CHAMP.DAT");
       },
       "spinword: the data folder {folder} belongs to another user (root), and SPINWORD keeps its "
       "files only where no one else can change them: remove it (or give a folder with --dir "
       "DIR)\n"},
      {"another user's link to a folder of the player's",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder.parent_path() / "mine");
         ASSERT_EQ(::chown((folder.parent_path() / "mine").c_str(), kPlayer, kPlayersGroup), 0);
         std::filesystem::create_directory_symlink("mine", folder);
       },
       "is a link that belongs to another user (root)"},
      {"the player's folder, that anyone may write",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder);
         std::filesystem::permissions(folder, std::filesystem::perms::all);
         ASSERT_EQ(::chown(folder.c_str(), kPlayer, kPlayersGroup), 0);
       },
       "may be written by other users (mode 0777), and SPINWORD keeps its files only where no one "
       "else can change them: make it yours alone with chmod go-w {folder}\n"},
      {"the player's folder, that another group may write",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder);
         std::filesystem::permissions(folder, std::filesystem::perms(0770));
         ASSERT_EQ(::chown(folder.c_str(), kPlayer, 0), 0);
       },
       "may be written by other users (mode 0770)"},
      {"the player's folder, the player's alone",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder);
         std::filesystem::permissions(folder, std::filesystem::perms(0755));
         ASSERT_EQ(::chown(folder.c_str(), kPlayer, kPlayersGroup), 0);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledCopy copy;
    const std::filesystem::path shared = copy.root / "shared", folder = shared / "spinword";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::all);
    WriteBytes(shared / "notes.txt", "the player's notes\n");
    ASSERT_EQ(::chown((shared / "notes.txt").c_str(), kPlayer, kPlayersGroup), 0);
    c.make(folder);
    Launch launch{{"--export-puzzles"}, copy.work};
    launch.program = copy.program;
    launch.environment = {"XDG_DATA_HOME=" + shared.string()};
    launch.unprivileged = true;
    const Outcome o = Spinword(launch);
    EXPECT_EQ(ReadBytes(shared / "notes.txt"), "the player's notes\n");
    if (c.refusal.empty()) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, "STARTER\tTHE STARTER SET\n");
      continue;
    }
    std::string refusal = c.refusal;
    for (size_t at; (at = refusal.find("{folder}")) != std::string::npos;)
      refusal.replace(at, 8, folder.string());
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, refusal)) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder / "SPINWORD.DAT"));
  }
  // The user's own group (Debian gives each user one of the user's name,
  // and a umask that lets it write): a folder it may write is the user's
  // alone. Root's group is root's own where it has no other member.
  const group* roots = ::getgrgid(0);
  if (roots && roots->gr_name == std::string("root") && !(roots->gr_mem && roots->gr_mem[0])) {
    InstalledCopy copy;
    std::filesystem::create_directories(copy.root / "xdg" / "spinword");
    std::filesystem::permissions(copy.root / "xdg" / "spinword", std::filesystem::perms(0770));
    const Outcome o =
        copy.Run({"--export-puzzles"}, {"XDG_DATA_HOME=" + (copy.root / "xdg").string()});
    EXPECT_EQ(o.status, 0) << o.err;
  }
}

// Many first starts at once: one puts the starter set in the fresh folder,
// the others wait for it and use it.
TEST(DataFolder, FirstStartsAtOnceAllPlayFromTheStarterSet) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    InstalledCopy copy;
    constexpr int kStarts = 12;
    const std::string command =
        "cd '" + copy.work.string() + "' && for i in $(seq " + std::to_string(kStarts) +
        "); do (XDG_DATA_HOME='" + (copy.root / "xdg").string() + "' '" + copy.program.string() +
        "' --export-puzzles >out.$i 2>err.$i; echo $? >status.$i) & done; wait";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int seeded = 0;
    for (int i = 1; i <= kStarts; ++i) {
      const std::string n = std::to_string(i);
      const std::string err = ReadBytes(copy.work / ("err." + n));
      EXPECT_EQ(ReadBytes(copy.work / ("status." + n)), "0\n") << err;
      EXPECT_EQ(ReadBytes(copy.work / ("out." + n)), "STARTER\tTHE STARTER SET\n");
      seeded += err == "spinword: put the starter puzzles in " +
                           (copy.root / "xdg/spinword").string() + "\n";
      EXPECT_TRUE(err.empty() || Has(err, "put the starter puzzles")) << err;
    }
    EXPECT_EQ(seeded, 1);
    EXPECT_EQ(ReadBytes(copy.root / "xdg/spinword/SPINWORD.DAT"), copy.starter);
  }
}

TEST(DataFolder, TheInstalledWindowProgramIsFoundAndToldTheFolder) {
  InstalledCopy copy;
  const std::filesystem::path helpers = copy.root / "bin" / SPINWORD_HELPERS_FROM_PROGRAM;
  std::filesystem::create_directories(helpers);
  WriteBytes(helpers / "spinword-window", "#!/bin/sh\nprintf '[%s]' \"$@\"\nexit 7\n");
  std::filesystem::permissions(helpers / "spinword-window", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  const Outcome o = copy.Run({"--mute"}, {"XDG_DATA_HOME=" + (copy.root / "xdg").string()});
  EXPECT_EQ(o.status, 7) << o.err;
  EXPECT_EQ(o.out, "[--mute][--dir][" + (copy.root / "xdg/spinword").string() + "]");
}

}  // namespace
}  // namespace spin
