// A game played from a key script through the recorder, over the headless
// host on its virtual clock, as the window records one as it is played.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "recording/recording.h"
#include "scripted_run.h"

namespace spin::testing {

// Plays `script` in `dir`, recorded into `file`; the screen it ended on.
// `atSnap` is called at each <snap NAME> with the recorder; the recorder's
// sentences go into `said`.
inline std::string RecordGame(const std::string& script, const std::filesystem::path& dir,
                              const std::filesystem::path& file,
                              std::function<void(const std::string&, Recorder&)> atSnap = {},
                              std::vector<std::string>* said = nullptr) {
  auto parsed = ParseKeyScript(script);
  EXPECT_TRUE(std::holds_alternative<KeyScript>(parsed));
  HeadlessHost host(std::get<KeyScript>(std::move(parsed)), 51234.5678, 7200);
  std::unique_ptr<Recorder> recorder;
  if (atSnap) host.OnSnap([&](const std::string& snap) { atSnap(snap, *recorder); });
  std::string error;
  recorder = Recorder::Create(host, file, dir, &error);
  EXPECT_TRUE(recorder) << error;
  if (!recorder) return {};
  if (said) recorder->OnTrouble([said](const std::string& s) { said->push_back(s); });
  Program program(*recorder, dir);
  Run(program);
  recorder->Finish(program.machine.screen);
  return ScreenText(program.machine.screen);
}

// Six records of the same phrase: every guess is right, whichever is drawn.
inline void WriteSamePhrase(const std::filesystem::path& file) {
  WritePuzzleFile(file, {{"ONE", "HELLO WORLD"},
                         {"TWO", "HELLO WORLD"},
                         {"THREE", "HELLO WORLD"},
                         {"FOUR", "HELLO WORLD"},
                         {"FIVE", "HELLO WORLD"},
                         {"SIX", "HELLO WORLD"}});
}

// Three players, five rounds of spins, letters, a vowel, a countdown that
// runs out, the totals and the right guess; the standings and the top ten.
inline std::string FiveRounds() {
  std::string script = "N N 3 \"ANN\" <Enter> \"BOB\" <Enter> \"CY\" <Enter>\n";
  for (int round = 1; round <= 5; ++round)
    script += "<F1> L N <F2> O <F1> <wait 20> N <F5> <wait 4> <F3> \"HELLO WORLD\" <Enter> X\n";
  return script + "X X N\n";
}

}  // namespace spin::testing
