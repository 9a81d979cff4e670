#pragma once

#include <filesystem>

#include "frontends/window/window_options.h"

namespace spin {
// Plays in a window. Returns the exit status.
int RunWindow(const std::filesystem::path& dir, const WindowOptions& options);
}  // namespace spin
