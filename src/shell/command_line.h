#pragma once

namespace spin {
// The standard streams that were closed when the program was started; each
// has been opened on /dev/null in its place.
struct ClosedAtStart {
  bool input = false, output = false, errors = false;
};

// The program's command line: a window by default, a scripted headless run,
// the puzzle-file tools. Returns the exit status.
int Main(int argc, char** argv, ClosedAtStart closed = {});
}  // namespace spin
