#include "data/puzzle_text.h"

namespace spin {
int ExportPuzzles(const std::filesystem::path&, std::ostream&, std::ostream& err) {
  err << "not built yet\n";
  return 1;
}
int ImportPuzzles(const std::filesystem::path&, const std::filesystem::path&, std::ostream&,
                  std::ostream& err) {
  err << "not built yet\n";
  return 1;
}
}  // namespace spin
