// The command line: a window by default, a scripted headless run, the
// puzzle-file tools.
#include "shell/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "data/file_reasons.h"
#include "data/puzzle_text.h"
#include "platform/headless/dumps.h"
#include "platform/headless/headless_host.h"
#include "shell/program.h"
#include "shell/state_dump.h"
#include "shell/window_run.h"

namespace spin {

namespace {

// Printed after every usage error and after the --help banner. The three tool modes on the second
// to fourth lines exclude one another, and Parse refuses any mix of them.
constexpr const char* kUsage =
    "Usage:\n"
    "  spinword [--dir DIR] [--scale N] [--fullscreen] [--mute]\n"
    "  spinword --headless [--dir DIR] [--keys FILE] [--clock SECONDS] [--out DIR]\n"
    "                      [--screen-text FILE] [--screenshot FILE] [--audio FILE]\n"
    "                      [--state FILE] [--until PHASE] [--max-seconds S]\n"
    "  spinword --export-puzzles [--dir DIR]\n"
    "  spinword --import-puzzles FILE [--dir DIR]\n"
    "  spinword --help | --version\n"
    "\n"
    "SPINWORD.DAT (the puzzles) and CHAMP.DAT (the top ten) are kept in DIR,\n"
    "by default the current directory.\n";

struct Options {
  bool headless = false, help = false, version = false, fullscreen = false, mute = false;
  std::optional<std::string> dir, keys, out, screenText, screenshot, audio, state, until, exportDir,
      importFile;
  bool exportPuzzles = false;
  std::optional<double> clock, maxSeconds;
  std::optional<int> scale;
};

// Main prints the message after "spinword: ", then the usage text, and exits with status 2.
struct UsageError {
  std::string message;
};

// The whole text must be a number: "12x" is refused, while "1e3" gives 1000. An empty text or a
// leading '+' fails in from_chars, and "inf" or "nan" are parsed but then refused by isfinite.
std::optional<double> ParseNumber(const std::string& text) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// One pass from left to right. A flag may be repeated without effect, but a text option given
// twice is refused. The checks across options run only after every argument has been read.
std::variant<Options, UsageError> Parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value lambda takes the next argument whatever it is, so "--dir --mute" makes "--mute"
    // the directory. It also moves i past the value.
    auto value = [&](std::optional<std::string>& slot) -> std::optional<UsageError> {
      if (i + 1 >= args.size()) return UsageError{a + " needs a value"};
      if (slot) return UsageError{a + " is given twice"};
      slot = args[++i];
      return std::nullopt;
    };
    std::optional<UsageError> err;
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--mute")
      o.mute = true;
    else if (a == "--export-puzzles")
      o.exportPuzzles = true;
    else if (a == "--import-puzzles")
      err = value(o.importFile);
    else if (a == "--dir")
      err = value(o.dir);
    else if (a == "--keys")
      err = value(o.keys);
    else if (a == "--out")
      err = value(o.out);
    else if (a == "--screen-text")
      err = value(o.screenText);
    else if (a == "--screenshot")
      err = value(o.screenshot);
    else if (a == "--audio")
      err = value(o.audio);
    else if (a == "--state")
      err = value(o.state);
    else if (a == "--until")
      err = value(o.until);
    else if (a == "--clock" || a == "--max-seconds" || a == "--scale") {
      // The value goes into a fresh local here, so the "given twice" check never fires for these
      // three options: a repeated --clock, --max-seconds or --scale is not refused, and the last
      // one given wins.
      std::optional<std::string> text;
      if ((err = value(text))) return *err;
      auto n = ParseNumber(*text);
      if (a == "--clock") {
        // The range is half-open, so 86399.99 is accepted and 86400 is refused. Without --clock
        // the headless run starts at 43200 s.
        if (!n || *n < 0 || *n >= 86400)
          return UsageError{"--clock takes seconds since midnight, 0 to 86399.99"};
        o.clock = *n;
      } else if (a == "--max-seconds") {
        if (!n || *n <= 0) return UsageError{"--max-seconds takes a number of seconds above 0"};
        o.maxSeconds = *n;
      } else {
        // A whole number written with a fraction part, such as "2.0", passes as 2, while "2.5" is
        // refused.
        if (!n || *n < 1 || *n > 16 || *n != std::floor(*n))
          return UsageError{"--scale takes a whole number from 1 to 16"};
        o.scale = static_cast<int>(*n);
      }
    } else {
      // Any argument that is not a known option is refused here, a bare file name included.
      return UsageError{"unknown option " + a};
    }
    if (err) return *err;
  }
  // Each bool counts as 0 or 1, so "--headless --export-puzzles" gives 2 and is refused.
  int modes = o.headless + o.exportPuzzles + o.importFile.has_value();
  if (modes > 1) return UsageError{"--headless, --export-puzzles and --import-puzzles go alone"};
  // --dir belongs to no group and is accepted in every mode.
  bool headlessOnly = o.keys || o.out || o.screenText || o.screenshot || o.audio || o.state ||
                      o.until || o.clock || o.maxSeconds;
  bool windowOnly = o.scale || o.fullscreen || o.mute;
  if (headlessOnly && !o.headless) return UsageError{"that option belongs to a --headless run"};
  if (windowOnly && modes > 0)
    return UsageError{"--scale, --fullscreen and --mute are for the window"};
  // The phase name is checked here, so a misspelt --until fails before any directory or file is
  // touched.
  if (o.until && !PhaseFromName(*o.until))
    return UsageError{"--until: no phase is called " + *o.until};
  return o;
}

// Returns a sentence for the first problem found, or nullopt. The checks run in this order: the
// path exists, it is a directory, it can be listed, and its files can be reached.
std::optional<std::string> CheckDir(const std::filesystem::path& dir) {
  std::error_code ec;
  auto status = std::filesystem::status(dir, ec);
  if (ec || !std::filesystem::exists(status))
    return "the directory " + dir.string() + " does not exist";
  if (!std::filesystem::is_directory(status)) return dir.string() + " is not a directory";
  std::filesystem::directory_iterator probe(dir, ec);
  if (ec) return "the directory " + dir.string() + " cannot be read";
  // Read but not searched: the names show, the files behind them cannot be
  // reached.
  if (::faccessat(AT_FDCWD, dir.c_str(), X_OK, AT_EACCESS) != 0)
    return "the files in the directory " + dir.string() + " cannot be reached (no permission)";
  return std::nullopt;
}

// Returns 2 for an unreadable or malformed key script, or a bad --out, before anything runs.
// Otherwise it returns Run's status, which becomes 1 when that status is 0 but some output could
// not be written.
int RunHeadless(const Options& o, const std::filesystem::path& dir) {
  std::string scriptText;
  if (o.keys) {
    // "-" reads the script from standard input. Without --keys the empty text is still parsed, as
    // an empty script.
    if (*o.keys == "-") {
      scriptText.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
      std::ifstream in(*o.keys, std::ios::binary);
      if (!in) {
        std::cerr << "spinword: cannot read the key script " << *o.keys << "\n";
        return 2;
      }
      scriptText.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  auto parsed = ParseKeyScript(scriptText);
  if (auto* e = std::get_if<ScriptError>(&parsed)) {
    std::cerr << "spinword: key script line " << e->line << ", token " << e->token << ": "
              << e->message << "\n";
    return 2;
  }
  const std::filesystem::path outDir =
      o.out ? std::filesystem::path(*o.out) : std::filesystem::path(".");
  // Only an --out that is given is checked; the default "." is used as it is.
  if (o.out) {
    if (auto problem = CheckDir(outDir)) {
      std::cerr << "spinword: --out: " << *problem << "\n";
      return 2;
    }
  }
  // The defaults are noon (43200 s) for the clock and 7200 s for --max-seconds.
  HeadlessHost host(std::get<KeyScript>(std::move(parsed)), o.clock.value_or(43200.0),
                    o.maxSeconds.value_or(7200.0));
  Program program(host, dir);
  bool writeFailed = false;
  // An empty error text means the write succeeded. Each failure is printed and the remaining
  // writes are still attempted.
  auto report = [&](const std::string& error) {
    if (error.empty()) return;
    std::cerr << "spinword: " << error << "\n";
    writeFailed = true;
  };
  // Each snapshot writes three files named after it in the output directory: the screen text, a
  // PNG and the state as JSON.
  host.OnSnap([&](const std::string& name) {
    report(WriteTextFile(ScreenText(program.machine.screen), outDir / (name + ".txt")));
    report(WriteScreenshot(program.machine.screen, outDir / (name + ".png")));
    report(WriteTextFile(StateJson(program, host.CurrentPhase()), outDir / (name + ".json")));
  });
  std::optional<Phase> until;
  if (o.until) until = PhaseFromName(*o.until);
  int status = Run(program, until);
  // These final outputs go to their own paths, not to the --out directory, and are written after
  // the run, whatever its status.
  if (o.screenText) report(WriteTextFile(ScreenText(program.machine.screen), *o.screenText));
  if (o.screenshot) report(WriteScreenshot(program.machine.screen, *o.screenshot));
  if (o.state) report(WriteTextFile(StateJson(program, host.CurrentPhase()), *o.state));
  if (o.audio) report(WriteWav(host.Synth(), host.Elapsed(), *o.audio));
  if (writeFailed && status == 0) status = 1;
  return status;
}

}  // namespace

// The order is usage errors, then --help (which wins over --version), then --version, the --dir
// check, the two puzzle tools, the check on the puzzle file, and last the headless run or the
// window.
int Main(int argc, char** argv) {
  auto parsed = Parse(argc, argv);
  if (auto* e = std::get_if<UsageError>(&parsed)) {
    std::cerr << "spinword: " << e->message << "\n" << kUsage;
    return 2;
  }
  const Options& o = std::get<Options>(parsed);
  // --help and --version come before the directory check, so they work from any directory.
  if (o.help) {
    std::cout << "SPINWORD " << SPINWORD_VERSION
              << ": the word game with the wheel, for one to three players.\n\n"
              << kUsage;
    return 0;
  }
  if (o.version) {
    std::cout << "spinword " << SPINWORD_VERSION << "\n";
    return 0;
  }
  const std::filesystem::path dir =
      o.dir ? std::filesystem::path(*o.dir) : std::filesystem::path(".");
  if (auto problem = CheckDir(dir)) {
    std::cerr << "spinword: --dir: " << *problem << "\n";
    return 2;
  }
  // Both tools run before the puzzle-file check below, so they do not depend on it.
  if (o.exportPuzzles) return ExportPuzzles(dir, std::cout, std::cerr);
  if (o.importFile) return ImportPuzzles(*o.importFile, dir, std::cout, std::cerr);
  // A puzzle file that is there but cannot be reached would otherwise pass
  // for a missing one when a game starts.
  if (std::string problem = UnreachableFileSentence(dir / "SPINWORD.DAT"); !problem.empty()) {
    std::cerr << "spinword: " << problem << "\n";
    return 2;
  }
  if (o.headless) return RunHeadless(o, dir);
  // The scale is 0 when --scale is absent; Parse lets only 1 to 16 through otherwise.
  return RunWindow(dir, WindowOptions{o.scale.value_or(0), o.fullscreen, o.mute});
}

}  // namespace spin
