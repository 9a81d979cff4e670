// How the program ends, as the exit status its caller sees. A number means
// the same in every way the program runs; the names say what it means where.
#pragma once

namespace spin {

enum class ExitStatus {
  // The program ended by itself, its key script or recording ran out, or
  // --until was reached; a puzzle-file tool did its work.
  Done = 0,
  // The program ended on a message (no puzzle file to play), a dump could
  // not be written, a replay left its recording; or it stopped on a failure
  // it cannot go on from.
  Failed = 1,
  // A puzzle-file tool refused its text: bad lines, or more puzzles than the
  // file may hold.
  Refused = 1,
  // The run could not start: a bad command line or key script, a file named
  // on it that cannot be used, a data folder that cannot be had.
  CannotStart = 2,
  // A puzzle-file tool: a file could not be opened, read or written, or is
  // in use.
  FileFailure = 2,
  // The guard on virtual time (--max-seconds) ended the run, or the
  // recording is longer than a run may be.
  TooLong = 3,
};

// The number the process ends with.
inline int ExitCode(ExitStatus status) { return static_cast<int>(status); }

}  // namespace spin
