// What the puzzle editor keeps between its screens.
#pragma once

#include <cstdint>
#include <string>

namespace spin {

struct EditorState {
  int16_t currentPuzzle = 0;
  std::string workingCategory;
  std::string workingPuzzle;
  int16_t viewStart = 1;
  int16_t viewEnd = 20;
  int16_t deleteNumber = 0;
};

}  // namespace spin
