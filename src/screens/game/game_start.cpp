// The setting-up sequence that opens every game.
#include "data/file_reasons.h"
#include "program/program.h"
#include "program/steps.h"
#include "program/version.h"
#include "screens/game/game_screen.h"
#include "screens/game/wheel.h"

namespace spin {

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
    if (std::string unreachable = UnreachableFileSentence(p.PuzzlePath()); !unreachable.empty())
      return p.EndWithMessage(std::move(unreachable), 1);
    return p.EndWithMessage("SPINWORD.DAT file not found to run this program.", 1);
  }
  if (std::string error = p.puzzles.Open(p.PuzzlePath()); !error.empty())
    return p.EndWithMessage(std::move(error), 1);
  p.puzzleCount = p.puzzles.CountPuzzles();
  if (p.puzzleCount == 0)
    return p.EndWithMessage("SPINWORD.DAT file has no puzzles to run this program.", 1);
  PrepareGameScreen(p);
  GameStartFlourish(p);
  if (p.game.SoundOn()) p.sound.Play(p.game.dingTune);
  return Phase::RoundSetup;
}

}  // namespace spin
