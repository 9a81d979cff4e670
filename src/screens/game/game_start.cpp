// The setting-up sequence that opens every game.
#include "data/file_error.h"
#include "machine/printable.h"
#include "program/program.h"
#include "program/steps.h"
#include "program/version.h"
#include "screens/game/game_screen.h"
#include "screens/game/tunes.h"
#include "screens/game/wheel.h"

namespace spin {

namespace {

// A folder as a command line takes it: quoted when it holds anything but
// letters, digits and / . _ -.
std::string ShellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789/._-") == std::string::npos)
    return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// For standard error: where SPINWORD.DAT was looked for, and how to put
// puzzles there.
std::string NoPuzzleFileHelp(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(dir, ec);
  if (ec) folder = dir;
  std::string name = folder.lexically_normal().string();
  if (name.size() > 1 && name.back() == '/') name.pop_back();  // "/home/ann/." ends so
  const std::string shown = ShellWord(Printable(name, 400));
  return "It looks for SPINWORD.DAT in the folder\n"
         "  " +
         shown +
         "\n"
         "To fill it, copy the starter puzzles there (build/starter/SPINWORD.DAT,\n"
         "which the build makes), or import puzzles in the text form (such as\n"
         "data/starter_puzzles.txt, the starter set):\n"
         "  spinword --import-puzzles FILE --dir " +
         shown + "\n";
}

}  // namespace

Phase StepGameStart(Program& p) {
  Console& con = p.con;
  con.SetScreenMode(ScreenMode::Graphics);
  con.Cls();
  con.Color(6);
  con.Locate(6, 33);
  con.Print("Setting up...");
  con.Locate(13, 32);
  con.PrintLine(TitleWithVersion());
  con.Pause(3);
  p.sound.Play("MB");
  std::error_code ec;
  if (!std::filesystem::exists(p.PuzzlePath(), ec)) {
    // Missing, or there but out of reach (a loop of links, say): each said as it is.
    if (std::optional<FileError> unreachable = UnreachableFile(p.PuzzlePath()))
      return p.EndWithMessage(FileErrorSentence(*unreachable), ExitStatus::Failed);
    return p.EndWithMessage("SPINWORD.DAT file not found to run this program.", ExitStatus::Failed,
                            NoPuzzleFileHelp(p.dir));
  }
  if (auto opened = p.puzzles.Open(p.PuzzlePath()); !opened)
    return p.EndWithMessage(FileErrorSentence(opened.error()), ExitStatus::Failed);
  p.puzzleCount = p.puzzles.CountPuzzles();
  if (p.puzzleCount == 0)
    return p.EndWithMessage("SPINWORD.DAT file has no puzzles to run this program.",
                            ExitStatus::Failed);
  PrepareGameScreen(p);
  GameStartFlourish(p);
  if (p.game.SoundOn()) p.sound.Play(kDingTune);
  return Phase::RoundSetup;
}

}  // namespace spin
