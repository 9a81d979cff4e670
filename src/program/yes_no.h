// The yes/no questions: the title's two, the free spin's offer, the play
// again at a game's end and the editor's confirmations. Each screen takes
// its own letters; the loop that asks is the same.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "program/program.h"

namespace spin {

// Which letters answer: Y and N only, or Y, y, N and n.
enum class YesNoLetters { Capitals, EitherCase };

// Yes for Y, no for N (and for y and n when either case answers); nothing
// for any other answer.
std::optional<bool> YesOrNo(std::string_view answer, YesNoLetters letters);

// A question's answer, or the phase a key event's handler continues at.
struct YesNoAnswer {
  bool yes = false;
  std::optional<Phase> next;
};

// Asks until an answer is yes or no: `read` gives each answer (a key, or
// what a line input took), or the phase to go to instead; any other answer
// is passed over.
YesNoAnswer AskYesNo(YesNoLetters letters, const std::function<KeyOrPhase()>& read);

// The same with the keys as they come.
YesNoAnswer AwaitYesNo(Program& p, YesNoLetters letters);

}  // namespace spin
