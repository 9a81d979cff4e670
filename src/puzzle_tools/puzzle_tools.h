// The puzzle-file tools as the command line (--export-puzzles,
// --import-puzzles) and the page's buttons run them: the data layer's
// reports and failures in the tools' words, and their exit statuses.
#pragma once

#include <filesystem>
#include <ostream>

#include "machine/exit_status.h"

namespace spin {

// Writes every record of DIR/SPINWORD.DAT to `out`, one line of the text
// form each, in the file's order; what keeps it from doing so goes to `err`
// (FileFailure).
ExitStatus ExportPuzzles(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

// Adds the records of the text `file` to DIR/SPINWORD.DAT, as
// ImportPuzzleText does. `out` gets the puzzles skipped and what the file now
// holds; `err` the warnings, and the bad lines with their numbers and
// reasons (the first 20 of each, then a count of the rest) of a text that is
// refused (Refused), or the file that failed (FileFailure).
ExitStatus ImportPuzzles(const std::filesystem::path& file, const std::filesystem::path& dir,
                         std::ostream& out, std::ostream& err);

}  // namespace spin
