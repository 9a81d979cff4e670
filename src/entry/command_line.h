#pragma once

#include <filesystem>

#include "frontends/window/window_options.h"
#include "machine/exit_status.h"

namespace spin {

// The standard streams that were closed when the program was started; each
// has been opened on /dev/null in its place.
struct ClosedAtStart {
  bool input = false, output = false, errors = false;
};

// Plays in the window in `dir`; `argv` is the program's command line, as a
// program that hands the window on to another needs it. Returns the exit
// status.
using WindowStart = ExitStatus (*)(char** argv, const std::filesystem::path& dir,
                                   const WindowOptions& options);

// The program's command line: a window by default (through `startWindow`), a
// scripted headless run, the puzzle-file tools. Returns the exit status.
ExitStatus Main(int argc, char** argv, WindowStart startWindow, ClosedAtStart closed = {});

}  // namespace spin
