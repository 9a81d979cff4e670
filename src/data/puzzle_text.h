// The puzzle file as text, one puzzle per line: category, a tab, the puzzle.
#pragma once

#include <filesystem>
#include <ostream>

namespace spin {

// Writes every puzzle of DIR/SPINWORD.DAT. Returns the exit status.
int ExportPuzzles(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);
// Appends the puzzles of `file` to DIR/SPINWORD.DAT. Returns the exit status.
int ImportPuzzles(const std::filesystem::path& file, const std::filesystem::path& dir,
                  std::ostream& out, std::ostream& err);

}  // namespace spin
