#include "data/puzzle_file.h"

namespace spin {
std::string PuzzleFile::Open(const std::filesystem::path&) { open_ = true; return {}; }
void PuzzleFile::Close() { open_ = false; }
int16_t PuzzleFile::CountPuzzles() { return 0; }
}  // namespace spin
