/*
 * Maps Phase values to their names and back with a table built from the same SPINWORD_PHASES list
 * as the enum, so entry i is the name of the i-th enumerator.
 */
#include "program/phase.h"

#include <array>

namespace spin {

namespace {
constexpr std::array kNames = {
#define SPINWORD_PHASE_NAME(name) #name,
    SPINWORD_PHASES(SPINWORD_PHASE_NAME)
#undef SPINWORD_PHASE_NAME
};
}  // namespace

const char* PhaseName(Phase phase) { return kNames[static_cast<size_t>(phase)]; }

std::optional<Phase> PhaseFromName(std::string_view name) {
  // A linear search with exact, case-sensitive matching; an unknown name gives nothing.
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<Phase>(i);
  return std::nullopt;
}

}  // namespace spin
