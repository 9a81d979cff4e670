/*
 * Reports on standard error that the window is unavailable and returns exit status 1.
 */
#include "shell/window_run.h"

#include <iostream>

namespace spin {
int RunWindow(const std::filesystem::path& dir, const WindowRunOptions& options) {
  std::cerr << "spinword: the window is not available yet; use --headless\n";
  return 1;
}
}  // namespace spin
