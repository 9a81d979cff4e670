#pragma once

#include <filesystem>

#include "frontends/window/window_options.h"
#include "machine/exit_status.h"

namespace spin {
// Plays in a window. Returns the exit status.
ExitStatus RunWindow(const std::filesystem::path& dir, const WindowOptions& options);
}  // namespace spin
