// A round laid out on the game screen, ready to be played from any phase of
// a turn: the puzzle file, the players, the game screen and the round set-up
// are in place, and the test sets whatever else the case needs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_faults.h"
#include "program/steps.h"
#include "screens/game/command_keys.h"
#include "screens/game/game_screen.h"
#include "screens/game/wheel.h"
#include "screens/game/wheel_table.h"
#include "scripted_run.h"

namespace spin::testing {

struct TableSetup {
  std::vector<std::pair<std::string, std::string>> puzzles = {{"PHRASE", "HELLO WORLD"}};
  std::vector<std::string> names = {"ANN"};
  int round = 1;
  int currentPlayer = 1;
  bool sound = true;
  double clock = 43200;
  // Runs after the round set-up, before the program goes on from its phase.
  std::function<void(Program&)> prepare;
};

struct Table {
  TempDir dir;
  ScriptedRun run;
  Program& p() { return *run.program; }
  GameState& game() { return run.program->game; }
  const Screen& screen() { return run.program->machine.screen; }
  double now() { return run.host->Elapsed(); }
};

// Plays `script` from `from` on a freshly set-up round, until the script is
// used up or `until` is entered.
inline std::unique_ptr<Table> PlayFrom(const TableSetup& setup, Phase from,
                                       const std::string& script,
                                       std::optional<Phase> until = std::nullopt) {
  auto table = std::make_unique<Table>();
  WritePuzzleFile(table->dir / "SPINWORD.DAT", setup.puzzles);
  table->run = RunScript(script, table->dir.path(), until, from, setup.clock, [&](Program& p) {
    EXPECT_EQ(testing::Words(p.puzzles.Open(p.PuzzlePath())), "");
    p.puzzleCount = p.puzzles.CountPuzzles();
    GameState& g = p.game;
    g.numberOfPlayers = static_cast<int16_t>(setup.names.size());
    for (size_t i = 0; i < setup.names.size(); ++i) g.players[i + 1].name = setup.names[i];
    g.soundFlag = static_cast<int16_t>(setup.sound ? 1 : -1);
    g.roundNumber = static_cast<int16_t>(setup.round);
    g.currentPlayer = static_cast<int16_t>(setup.currentPlayer);
    AttachCommandKeys(p);
    PrepareGameScreen(p);
    EXPECT_EQ(StepRoundSetup(p), Phase::TurnStart);
    if (setup.prepare) setup.prepare(p);
  });
  return table;
}

// The first wedge of `round` with `value`.
inline int WedgeWith(int round, int value) {
  for (int index = 1; index <= kWedges; ++index)
    if (WheelValue(round, index) == value) return index;
  ADD_FAILURE() << "no wedge of " << value << " in round " << round;
  return 1;
}

// Turns the wheel so that a spin started now lands on wedge `index`: the
// spin's step count follows from the clock, as the spin itself draws it.
inline void LandNextSpinOn(Program& p, int index) {
  p.con.Randomize(p.con.Timer());
  const int steps = SpinStepCount(p.con.Rnd());
  p.wheel.position = ((index - 1 - steps) % kWedges + kWedges) % kWedges;
}

// The text of row `row`, columns `col` to `col + width - 1`, as the screen
// text reads it back (a cell of graphics is a solid block).
inline std::string Cells(const std::string& rowText, int col, int width) {
  std::u32string wide;
  for (size_t i = 0; i < rowText.size();) {
    const unsigned char c = static_cast<unsigned char>(rowText[i]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (rowText[i + k] & 0x3F);
    wide += cp;
    i += len;
  }
  wide.resize(std::max<size_t>(wide.size(), col + width - 1), U' ');
  std::string out;
  for (char32_t cp : wide.substr(col - 1, width)) out += cp < 0x80 ? static_cast<char>(cp) : '#';
  return out;
}

// The colour a cell's glyph is drawn in (0 when the cell holds no glyph).
inline int GlyphColour(const Screen& s, int row, int col) {
  for (int y = (row - 1) * kCellHeight; y < row * kCellHeight; ++y)
    for (int x = (col - 1) * kCellWidth; x < col * kCellWidth; ++x)
      if (s.Pixel(x, y) != 0) return s.Pixel(x, y);
  return 0;
}

}  // namespace spin::testing
