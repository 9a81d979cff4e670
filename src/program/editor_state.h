// What the puzzle editor keeps between its screens.
#pragma once

#include <cstdint>
#include <string>

namespace spin {

struct EditorState {
  int16_t currentPuzzle = 0;    // the record on the EDIT screen
  std::string workingCategory;  // as loaded or as typed, of any length
  std::string workingPuzzle;
  // The viewer's first and last record. Kept in 32 bits: start + 19 and
  // start + 20 leave the 16-bit range when the file nears 32767 records.
  int32_t viewStart = 1;
  int32_t viewEnd = 20;
  int16_t deleteNumber = 0;  // the record ConfirmDeletion asks about
};

}  // namespace spin
