// The text form on any bytes: reading never fails outright, and every record
// read back from a text is written as a line that reads back as the same
// record, alone and without a complaint.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "data/puzzle_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const spin::PuzzleText text =
      spin::ParsePuzzleText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const spin::PuzzleText::Entry& entry : text.entries) {
    const spin::PuzzleText again = spin::ParsePuzzleText(spin::PuzzleTextLine(entry.record));
    if (!again.problems.empty() || again.entries.size() != 1 ||
        !(again.entries[0].record == entry.record)) {
      std::fprintf(stderr, "broken: the record of line %d does not come back\n", entry.line);
      std::abort();
    }
  }
  return 0;
}
