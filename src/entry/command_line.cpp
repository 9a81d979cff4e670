// The command line: a window by default, a scripted headless run, the
// puzzle-file tools.
#include "entry/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "data/data_files.h"
#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "entry/data_folder.h"
#include "frontends/headless/headless_run.h"
#include "frontends/server/server.h"
#include "machine/decimal.h"
#include "machine/printable.h"
#include "program/phase.h"
#include "puzzle_tools/puzzle_tools.h"
#include "recording/key_script.h"

namespace spin {

namespace {

// The one list of the command line's forms: --help prints it, and the
// README's synopsis and the manual page are checked against it
// (OptionList tests).
constexpr const char* kUsage =
    "Usage:\n"
    "  spinword [--dir DIR] [--scale N] [--fullscreen] [--mute] [--record FILE]\n"
    "  spinword --replay FILE [--dir DIR] [--scale N] [--fullscreen] [--mute]\n"
    "  spinword --headless [--dir DIR] [--keys FILE | --replay FILE] [--clock SECONDS]\n"
    "                      [--out DIR] [--screen-text FILE] [--screenshot FILE]\n"
    "                      [--audio FILE] [--state FILE] [--until PHASE] [--max-seconds S]\n"
    "  spinword --export-puzzles [--dir DIR]\n"
    "  spinword --import-puzzles FILE [--dir DIR]\n"
    "  spinword --serve [--port N] [--bind ADDRESS] [--dir DIR] [--site DIR]\n"
    "                   [--record-rooms DIR] [--origin ORIGIN] [--max-rooms N]\n"
    "                   [--max-rooms-per-address N] [--max-connections N]\n"
    "                   [--max-per-address N] [--max-watchers N]\n"
    "                   [--rate N] [--seat-minutes M] [--empty-minutes M]\n"
    "  spinword --join URL [--scale N] [--fullscreen] [--mute]\n"
    "  spinword --help | --version\n"
    "  spinword --check-args ARGS...\n"
    "  spinword --starter-set FILE ARGS...\n"
    "\n"
    "SPINWORD.DAT (the puzzles) and CHAMP.DAT (the top ten) are kept in DIR.\n";

// What --help adds to the usage.
constexpr const char* kHelp =
    "Without --dir: the current directory when it holds SPINWORD.DAT; otherwise\n"
    "an installed spinword uses $XDG_DATA_HOME/spinword (~/.local/share/spinword),\n"
    "filled with the starter puzzles the first time, and one run from its build\n"
    "folder the current directory. A data folder of the player's own is refused\n"
    "when another user owns it or others may write it.\n"
    "\n"
    "Keys: Y or N and 1 to 3 at the title, then the names. Caps Lock stays on:\n"
    "letters come as capitals and Shift gives small ones. In a turn: F1 spin the\n"
    "wheel, F2 buy a vowel ($250), F3 guess the puzzle, F4 sound on or off,\n"
    "F5 the game totals, F6 quit the game; after a spin or a bought vowel, type\n"
    "the letter within 15 seconds; Y or N for a saved free spin and to play\n"
    "again. In the editor: 1 to 5 choose, Esc leaves, the cursor keys page the\n"
    "viewer. In the window: Alt+Enter fullscreen, Ctrl+Q ends the program.\n"
    "\n"
    "--record FILE writes the game as it is played into FILE, with the data files\n"
    "as they were at the start; --replay FILE plays it back, in the window at its\n"
    "pace (any key stops watching) or headless at once, on those files in a\n"
    "folder of its own unless --dir is given (the replay then plays, and may\n"
    "write, in DIR: give it a copy).\n"
    "\n"
    "For scripts such as ./play.sh: --check-args checks the rest of the command\n"
    "line, touching nothing, and prints window or no-window, then default-dir,\n"
    "own-dir, recorded-dir or no-dir. --starter-set FILE: without --dir, the\n"
    "player's own data folder, filled from FILE the first time.\n"
    "\n"
    "--serve serves the page and its rooms, where players on their own devices play\n"
    "one game together (the page's \"Play together\"); --join URL plays a seat of a\n"
    "room in the window. See the manual page for the server's limits.\n"
    "\n";

struct Options {
  bool headless = false, help = false, version = false, fullscreen = false, mute = false,
       checkArgs = false, serve = false;
  std::vector<std::string> serveArgs;  // --serve's own options, names and values
  std::optional<std::string> dir, keys, out, screenText, screenshot, audio, state, until,
      importFile, record, replay, starterSet, join;
  bool exportPuzzles = false;
  std::optional<double> clock, maxSeconds;
  std::optional<int> scale;
};

// The options that stand alone, and those that take a value as it is.
constexpr std::pair<const char*, bool Options::*> kFlags[] = {
    {"--help", &Options::help},
    {"-h", &Options::help},
    {"--version", &Options::version},
    {"--headless", &Options::headless},
    {"--fullscreen", &Options::fullscreen},
    {"--mute", &Options::mute},
    {"--export-puzzles", &Options::exportPuzzles},
    {"--check-args", &Options::checkArgs},
    {"--serve", &Options::serve},
};
constexpr std::pair<const char*, std::optional<std::string> Options::*> kValues[] = {
    {"--import-puzzles", &Options::importFile},
    {"--dir", &Options::dir},
    {"--keys", &Options::keys},
    {"--out", &Options::out},
    {"--screen-text", &Options::screenText},
    {"--screenshot", &Options::screenshot},
    {"--audio", &Options::audio},
    {"--state", &Options::state},
    {"--until", &Options::until},
    {"--record", &Options::record},
    {"--replay", &Options::replay},
    {"--starter-set", &Options::starterSet},
    {"--join", &Options::join},
};

struct UsageError {
  std::string message;
};

std::variant<Options, UsageError> Parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::optional<std::string>& slot) -> std::optional<UsageError> {
      if (i + 1 >= args.size()) return UsageError{a + " needs a value"};  // a known option
      if (slot) return UsageError{a + " is given twice"};
      slot = args[++i];
      return std::nullopt;
    };
    std::optional<UsageError> err;
    if (auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                 [&](const auto& f) { return a == f.first; });
        flag != std::end(kFlags))
      o.*(flag->second) = true;
    else if (auto option = std::find_if(std::begin(kValues), std::end(kValues),
                                        [&](const auto& v) { return a == v.first; });
             option != std::end(kValues))
      err = value(o.*(option->second));
    else if (IsServeOption(a)) {
      if (i + 1 >= args.size()) return UsageError{a + " needs a value"};
      o.serveArgs.insert(o.serveArgs.end(), {a, args[++i]});
    } else if (a == "--clock" || a == "--max-seconds" || a == "--scale") {
      std::optional<std::string> text;
      if ((err = value(text))) return *err;
      auto n = ParseDecimal(*text);
      if (a == "--clock") {
        if (!n || *n < 0 || *n >= 86400)
          return UsageError{"--clock takes seconds since midnight, 0 to 86399.99"};
        o.clock = *n;
      } else if (a == "--max-seconds") {
        if (!n || *n <= 0 || *n > kMaxScriptSeconds)
          return UsageError{
              "--max-seconds takes a number of seconds above 0, at most 86400 (a day)"};
        o.maxSeconds = *n;
      } else {
        if (!n || *n < 1 || *n > 16 || *n != std::floor(*n))
          return UsageError{"--scale takes a whole number from 1 to 16"};
        o.scale = static_cast<int>(*n);
      }
    } else {
      return UsageError{"unknown option " + Printable(a)};
    }
    if (err) return *err;
  }
  int modes = o.headless + o.exportPuzzles + o.importFile.has_value();
  if (modes > 1) return UsageError{"--headless, --export-puzzles and --import-puzzles go alone"};
  bool headlessOnly = o.keys || o.out || o.screenText || o.screenshot || o.audio || o.state ||
                      o.until || o.clock || o.maxSeconds;
  bool windowOnly = o.scale || o.fullscreen || o.mute || o.record;
  if (headlessOnly && !o.headless) return UsageError{"that option belongs to a --headless run"};
  if (windowOnly && modes > 0)
    return UsageError{"--scale, --fullscreen, --mute and --record are for the window"};
  if (o.replay && (modes - o.headless) > 0)
    return UsageError{"--replay is for the window or a --headless run"};
  if (o.replay && (o.keys || o.clock || o.record))
    return UsageError{
        "--replay takes its keys and clock from the recording: no --keys, "
        "--clock or --record with it"};
  if (!o.serveArgs.empty() && !o.serve) return UsageError{"that option belongs to --serve"};
  if (o.join && (modes > 0 || headlessOnly || o.record || o.replay || o.dir || o.serve))
    return UsageError{"--join takes --scale, --fullscreen and --mute only"};
  if (o.serve) {
    if (modes > 0 || headlessOnly || windowOnly || o.replay)
      return UsageError{"--serve takes --dir and its own options only"};
    auto serve = ParseServeOptions(o.serveArgs);
    if (auto* e = std::get_if<std::string>(&serve)) return UsageError{*e};
  }
  if (o.until && !PhaseFromName(*o.until))
    return UsageError{"--until: no phase is called " + Printable(*o.until)};
  return o;
}

std::optional<std::string> CheckDir(const std::filesystem::path& dir) {
  std::error_code ec;
  auto status = std::filesystem::status(dir, ec);
  // A folder that is there but cannot be reached is not called missing.
  if (ec && IsReachFailure(ec.value()))
    return "the directory " + Shown(dir) +
           " cannot be reached: " + FileErrorText({FileAction::Reach, "", ec.value()});
  if (ec || !std::filesystem::exists(status))
    return "the directory " + Shown(dir) + " does not exist";
  if (!std::filesystem::is_directory(status)) return Shown(dir) + " is not a directory";
  std::filesystem::directory_iterator probe(dir, ec);
  if (ec) return "the directory " + Shown(dir) + " cannot be read";
  // Read but not searched: the names show, the files behind them cannot be
  // reached.
  if (::faccessat(AT_FDCWD, dir.c_str(), X_OK, AT_EACCESS) != 0)
    return "the files in the directory " + Shown(dir) + " cannot be reached (no permission)";
  return std::nullopt;
}

// The longest key script read: far more keys than any game takes.
constexpr size_t kMaxScriptBytes = 16 << 20;

// Reads a whole input file given on the command line into `text` (or, with
// no `text`, only checks it), returning "" or why it cannot. An ordinary file
// only: a folder means nothing, and a FIFO or a device could keep the run
// waiting for ever. With `dashIsStandardInput`, "-" reads standard input,
// which may be a pipe or a terminal but not a folder.
std::string ReadInput(const std::string& name, bool dashIsStandardInput, size_t limit,
                      std::string* text) {
  const bool standardInput = dashIsStandardInput && name == "-";
  const std::string shown = standardInput ? "standard input" : Shown(name);
  const auto cannot = [&](int error) {
    return "cannot read " + shown + ": " + FileErrorText({FileAction::Read, "", error});
  };
  // Opened without waiting, so that a FIFO with no writer does not hold us up.
  // Standard input is read, not owned.
  FileDescriptor opened;
  if (!standardInput) opened = FileDescriptor::Open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int fd = standardInput ? STDIN_FILENO : opened.get();
  if (fd < 0) return cannot(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return cannot(errno);
  if (S_ISDIR(st.st_mode)) return cannot(EISDIR);
  if (!standardInput && !S_ISREG(st.st_mode))
    return "cannot read " + shown + ": it is not an ordinary file";
  if (!standardInput) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!text) return {};
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannot(errno);
    if (n == 0) return {};
    if (text->size() + static_cast<size_t>(n) > limit)
      return "cannot read " + shown + ": it is larger than " + std::to_string(limit >> 20) + " MiB";
    text->append(buffer, static_cast<size_t>(n));
  }
}

// What the command line asks for: one of these, each run by a function of
// its own below.
enum class Mode { Help, Version, ExportPuzzles, ImportPuzzles, HeadlessRun, Serve, Join, Window };

Mode ModeOf(const Options& o) {
  if (o.help) return Mode::Help;
  if (o.version) return Mode::Version;
  if (o.exportPuzzles) return Mode::ExportPuzzles;
  if (o.importFile) return Mode::ImportPuzzles;
  if (o.headless) return Mode::HeadlessRun;
  if (o.serve) return Mode::Serve;
  if (o.join) return Mode::Join;
  return Mode::Window;
}

// The command line as the modes take it.
struct Invocation {
  const Options& options;
  int argc;
  char** argv;
  WindowStart startWindow;
  ClosedAtStart closed;
};

// What a mode that plays or changes the data files starts from: the data
// folder (empty for a replay in a folder of its own) and a replay's
// recording.
struct DataFolder {
  std::filesystem::path dir;
  std::string replay;  // the recording, for --replay
};

// --check-args: the command line is good, and this is what the run will
// want, before anything is touched (for a script that starts the program:
// play.sh).
ExitStatus RunCheckArgs(const Options& o) {
  const Mode mode = ModeOf(o);
  const bool window = mode == Mode::Window || mode == Mode::Join;
  // A room's server has the data files.
  const bool noDir = mode == Mode::Help || mode == Mode::Version || mode == Mode::Join;
  std::cout << (window ? "window" : "no-window") << " "
            << (noDir      ? "no-dir"
                : o.dir    ? "own-dir"
                : o.replay ? "recorded-dir"
                           : "default-dir")
            << "\n";
  return ExitStatus::Done;
}

ExitStatus RunHelp() {
  std::cout << "SPINWORD " << SPINWORD_VERSION
            << ": the word game with the wheel, for one to three players.\n\n"
            << kUsage << kHelp << "Phases for --until:";
  int column = 80;
  for (Phase phase = Phase::ProgramStart; phase != Phase::End;
       phase = static_cast<Phase>(static_cast<int>(phase) + 1)) {
    const std::string name = PhaseName(phase);
    if (column + 1 + name.size() > 78) {
      std::cout << "\n ";
      column = 1;
    }
    std::cout << " " << name;
    column += 1 + static_cast<int>(name.size());
  }
  std::cout << "\n";
  return ExitStatus::Done;
}

ExitStatus RunVersion() {
  std::cout << "spinword " << SPINWORD_VERSION << "\n";
  return ExitStatus::Done;
}

// Reads a replay's recording, then finds the data folder: --dir, or the
// default one (seeded the first time), or none for a replay in a folder of
// its own, which the recording names. Says why not on std::cerr.
std::optional<DataFolder> FindDataFolder(const Options& o) {
  DataFolder found;
  if (o.replay) {
    if (std::string error = ReadInput(*o.replay, false, kMaxScriptBytes, &found.replay);
        !error.empty()) {
      std::cerr << "spinword: --replay: " << error << "\n";
      return std::nullopt;
    }
  }
  if (o.dir) {
    found.dir = *o.dir;
  } else if (!o.replay) {
    std::optional<std::filesystem::path> starterSet;
    if (o.starterSet) starterSet = *o.starterSet;
    std::optional<std::filesystem::path> chosen = DefaultDataFolder(std::cerr, starterSet);
    if (!chosen) return std::nullopt;
    found.dir = *chosen;
  }
  if (!found.dir.empty()) {
    if (auto problem = CheckDir(found.dir)) {
      std::cerr << "spinword: --dir: " << *problem << "\n";
      return std::nullopt;
    }
  }
  return found;
}

ExitStatus RunExportPuzzles(const Invocation& call, const DataFolder& data) {
  // Its output would be lost, and a script that checks the status would
  // think it had a copy.
  if (call.closed.output) {
    std::cerr << "spinword: --export-puzzles: standard output is closed; nothing was exported\n";
    return ExitStatus::FileFailure;
  }
  return ExportPuzzles(data.dir, std::cout, std::cerr);
}

ExitStatus RunImportPuzzles(const Invocation& call, const DataFolder& data) {
  const std::string& file = *call.options.importFile;
  // The file is read by the import; a folder or a FIFO is refused here first.
  if (std::string error = ReadInput(file, false, 0, nullptr); !error.empty()) {
    std::cerr << "spinword: --import-puzzles: " << error << "\n";
    return ExitStatus::CannotStart;
  }
  return ImportPuzzles(file, data.dir, std::cout, std::cerr);
}

// Reads the key script and checks --out, then runs.
ExitStatus RunHeadlessRun(const Invocation& call, const DataFolder& data) {
  const Options& o = call.options;
  HeadlessRun run;
  if (o.replay) {
    run.replay = data.replay;
    run.replayInOwnFolder = !o.dir;
  }
  if (o.keys) {
    if (std::string error = ReadInput(*o.keys, true, kMaxScriptBytes, &run.script);
        !error.empty()) {
      std::cerr << "spinword: --keys: " << error << "\n";
      return ExitStatus::CannotStart;
    }
  }
  if (o.out) {
    run.out = *o.out;
    if (auto problem = CheckDir(run.out)) {
      std::cerr << "spinword: --out: " << *problem << "\n";
      return ExitStatus::CannotStart;
    }
  }
  if (o.screenText) run.screenText = *o.screenText;
  if (o.screenshot) run.screenshot = *o.screenshot;
  if (o.audio) run.audio = *o.audio;
  if (o.state) run.state = *o.state;
  if (o.until) run.until = PhaseFromName(*o.until);
  run.clock = o.clock.value_or(run.clock);
  // A replay is as long as its recording, up to the most any run may be.
  run.maxSeconds = o.maxSeconds.value_or(o.replay ? kMaxScriptSeconds : run.maxSeconds);
  return RunHeadless(run, data.dir);
}

// Checks --record, then hands the window its options.
ExitStatus RunWindow(const Invocation& call, const DataFolder& data) {
  const Options& o = call.options;
  // The recording may not take the place of a data file.
  if (o.record) {
    const GuardedFolder guarded[] = {{data.dir}};
    if (std::string cannot = TakesPlaceOfDataFile(*o.record, guarded); !cannot.empty()) {
      std::cerr << "spinword: --record: " << cannot << "\n";
      return ExitStatus::CannotStart;
    }
  }
  // The window's program is told the folder chosen here, which it could not
  // find from where it is installed.
  std::vector<char*> windowArgv(call.argv, call.argv + call.argc);
  std::string dirArg = data.dir.string();
  char dirOption[] = "--dir";
  // A replay's is the recorded one, found again from the recording.
  if (!o.dir && !o.replay) windowArgv.insert(windowArgv.end(), {dirOption, dirArg.data()});
  windowArgv.push_back(nullptr);
  WindowOptions window{o.scale.value_or(0), o.fullscreen, o.mute};
  window.record = o.record.value_or("");
  if (o.replay) {
    window.replay = data.replay;
    window.replayInOwnFolder = !o.dir;
  }
  return call.startWindow(windowArgv.data(), data.dir, window);
}

// --serve: the page and its rooms, over the data folder.
ExitStatus RunServe(const Invocation& call, const DataFolder& data) {
  return Serve(std::get<ServeOptions>(ParseServeOptions(call.options.serveArgs)), data.dir);
}

// --join: a seat in a room, in the window; the room's server has the data
// files.
ExitStatus RunJoin(const Invocation& call) {
  const Options& o = call.options;
  WindowOptions window{o.scale.value_or(0), o.fullscreen, o.mute};
  window.join = *o.join;
  return call.startWindow(call.argv, {}, window);
}

// Runs a mode that plays or changes the data files, once they are found.
ExitStatus InDataFolder(const Invocation& call,
                        ExitStatus (*run)(const Invocation&, const DataFolder&)) {
  const std::optional<DataFolder> data = FindDataFolder(call.options);
  if (!data) return ExitStatus::CannotStart;
  return run(call, *data);
}

}  // namespace

ExitStatus Main(int argc, char** argv, WindowStart startWindow, ClosedAtStart closed) {
  auto parsed = Parse(argc, argv);
  if (auto* e = std::get_if<UsageError>(&parsed)) {
    std::cerr << "spinword: " << e->message << "\n" << kUsage;
    return ExitStatus::CannotStart;
  }
  const Options& o = std::get<Options>(parsed);
  if (o.checkArgs) return RunCheckArgs(o);
  const Invocation call{o, argc, argv, startWindow, closed};
  switch (ModeOf(o)) {
    case Mode::Help: return RunHelp();
    case Mode::Version: return RunVersion();
    case Mode::ExportPuzzles: return InDataFolder(call, RunExportPuzzles);
    case Mode::ImportPuzzles: return InDataFolder(call, RunImportPuzzles);
    case Mode::HeadlessRun: return InDataFolder(call, RunHeadlessRun);
    case Mode::Serve: return InDataFolder(call, RunServe);
    case Mode::Join: return RunJoin(call);
    case Mode::Window: return InDataFolder(call, RunWindow);
  }
  return ExitStatus::Failed;
}

}  // namespace spin
