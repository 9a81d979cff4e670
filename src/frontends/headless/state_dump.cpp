/*
 * Builds a JSON snapshot of a Program for a headless run: the screen mode and cursor, the phase
 * given by the caller, players 1 to 3 and the game's fields, with the game's text turned from
 * CP437 into UTF-8. PaletteFrame reports which of the wheel's palette frames the screen shows now.
 */
#include "frontends/headless/state_dump.h"

#include <nlohmann/json.hpp>

#include "machine/font.h"
#include "program/program.h"

namespace spin {

namespace {

// The wheel's palette frame in force, 1-5, or 0 for another palette.
int PaletteFrame(const Program& p) {
  // A frame equal to a value-initialized array is skipped, so an unset frame never matches; the
  // first frame that matches wins, and index 2 reports frame 3.
  for (size_t f = 0; f < p.wheel.frames.size(); ++f)
    if (p.wheel.frames[f] != std::array<PackedColor, 16>{} &&
        p.wheel.frames[f] == p.machine.screen.palette.colors)
      return static_cast<int>(f) + 1;
  return 0;
}

}  // namespace

std::string StateJson(const Program& p, const std::string& phase) {
  using nlohmann::json;
  const Screen& s = p.machine.screen;
  const GameState& g = p.game;
  json players = json::array();
  // Entries 1 to 3 of players are written; the entry at index 0 is not.
  for (int i = 1; i <= 3; ++i) {
    const Player& pl = g.players[i];
    players.push_back({{"name", Cp437ToUtf8(pl.name)},
                       {"round_score", pl.roundScore},
                       {"game_total", pl.gameTotal},
                       {"free_spins", pl.freeSpinCount}});
  }
  json state = {
      {"mode", s.mode == ScreenMode::Text ? "text" : "graphics"},
      {"cursor",
       {{"row", s.cursorRow},
        {"col", std::min(s.cursorCol, kColumns)},
        {"visible", s.cursorVisible}}},
      {"phase", phase},
      {"puzzle_count", p.puzzleCount},
      {"players", players},
      {"number_of_players", g.numberOfPlayers},
      {"current_player", g.currentPlayer},
      {"round", g.roundNumber},
      {"sound", g.soundFlag},
      {"used_letters", Cp437ToUtf8(g.usedLetters)},
      {"puzzle", Cp437ToUtf8(g.puzzleText)},
      {"category", Cp437ToUtf8(g.categoryText)},
      {"hidden_consonants", g.hiddenConsonants},
      {"hidden_vowels", g.hiddenVowels},
      {"call_mode", g.callMode},
      {"landed_value", g.landedValue},
      {"wheel_position", p.wheel.position},
      {"palette_frame", PaletteFrame(p)},
      {"used_puzzles", g.usedPuzzles},
      {"shift_state", p.machine.keyboard.shiftState},
  };
  // dump(2) indents by two spaces; the newline ends the output with a line break.
  return state.dump(2) + "\n";
}

}  // namespace spin
