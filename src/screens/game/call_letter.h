// The letter check: every key of one character typed at the letter prompt,
// for a consonant after a spin and for a bought vowel.
#pragma once

#include <optional>

#include "program/phase.h"

namespace spin {

struct Program;

// Nothing when the key is ignored and the prompt goes on; otherwise where the
// turn goes: the prompt afresh, a lost turn, or on with the same player.
std::optional<Phase> CallLetter(Program& program, char key);

}  // namespace spin
