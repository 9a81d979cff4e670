// The program's state: the machine, its services, the shared game state, the
// open puzzle file, the wheel and the editor's state, and the key events'
// handlers. Every phase works on it; the loop that runs the phases stands
// above them, in main_loop.h.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "data/data_files.h"
#include "data/puzzle_file.h"
#include "machine/console.h"
#include "machine/graphics.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/sound.h"
#include "program/editor_state.h"
#include "program/game_state.h"
#include "program/phase.h"
#include "program/wheel_state.h"

namespace spin {

struct Program;

// A key event's handler: returns a phase to continue there and abandon what
// was interrupted, or nothing to resume the interrupted loop.
using KeyHandler = std::function<std::optional<Phase>(Program&)>;

// How a wait for a key ends: with the key, or with the phase a key event's
// handler continues at. Both are empty when the wait's deadline passed.
struct KeyOrPhase {
  std::string key;
  std::optional<Phase> next;
};

struct Program {
  Program(Host& host, std::filesystem::path dataDir);

  Machine machine;
  Host& host;
  Console con;
  Graphics gfx;
  Sound sound;
  GameState game;
  PuzzleFile puzzles;
  int16_t puzzleCount = 0;
  Wheel wheel;
  EditorState editor;
  std::filesystem::path dir;  // where SPINWORD.DAT and CHAMP.DAT live
  Phase phase = Phase::ProgramStart;
  ExitStatus exitStatus = ExitStatus::Done;
  // The message the program ended with, on its screen (the puzzle file
  // missing or refused); empty when it ended otherwise. The window keeps
  // showing it until a key, and every frontend prints it on standard error.
  std::string endMessage;
  // What standard error says after endMessage, on lines of its own: how to
  // mend what stopped the program. Often empty.
  std::string endHelp;

  // Attach a handler to key event 1-25.
  void AttachHandler(int event, KeyHandler handler);
  // A step boundary: start the handler of a pending key event. Returns the
  // phase to go to when a handler abandons the interrupted work.
  std::optional<Phase> ServeEvents();
  // The one wait for a key: reads keys and serves key events on every pass,
  // and sleeps between passes until the next press or `until`. A handler that
  // returns resumes the wait; one that continues elsewhere ends it.
  KeyOrPhase AwaitKey(double until = kForever);
  // Ends the program with `message` on the text screen and `status` as the
  // exit status.
  Phase EndWithMessage(std::string message, ExitStatus status, std::string help = {});

  std::filesystem::path PuzzlePath() const { return PuzzleFileIn(dir); }
  std::filesystem::path ChampionsPath() const { return ChampionsFileIn(dir); }

 private:
  std::array<KeyHandler, kTrapCount + 1> handlers_;
};

}  // namespace spin
