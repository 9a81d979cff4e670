#pragma once

namespace spin {
// The program's command line: a window by default, a scripted headless run,
// the puzzle-file tools. Returns the exit status.
int Main(int argc, char** argv);
}  // namespace spin
