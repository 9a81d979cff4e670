#pragma once

#include <filesystem>

namespace spin {
struct WindowRunOptions {
  int scale = 0;  // 0: the largest that fits the desktop
  bool fullscreen = false;
  bool mute = false;
};
// Plays in a window. Returns the exit status.
int RunWindow(const std::filesystem::path& dir, const WindowRunOptions& options);
}  // namespace spin
