// The headless frontend's run: the program from a key script on a virtual
// clock, with its dumps.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "machine/exit_status.h"
#include "program/phase.h"

namespace spin {

struct HeadlessRun {
  std::string script;               // the key script's text
  std::filesystem::path out = ".";  // where <snap NAME> writes its files
  std::optional<std::filesystem::path> screenText, screenshot, audio, state;  // the dumps
  std::optional<Phase> until;
  double clock = 43200;               // the time of day at the start
  double maxSeconds = 7200;           // the guard on virtual time
  std::optional<std::string> replay;  // a recording's text, played back instead of a script
  // The replay plays in a private folder (the recording's data files, or a
  // copy of the folder an older one names) rather than in `dir`.
  bool replayInOwnFolder = false;
};

// Runs the program in `dir` as `run` says. Returns the exit status: Done when
// the program or the script ended or `until` was reached, Failed when a dump
// could not be written, CannotStart for a bad key script or a file it cannot
// write, TooLong when the guard on virtual time ended it. Messages go to
// standard error. A replay fails where it leaves the recording, saying
// where, and is TooLong where the recording goes on past the guard (a day at
// most).
ExitStatus RunHeadless(const HeadlessRun& run, const std::filesystem::path& dir);

}  // namespace spin
