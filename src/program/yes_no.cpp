/*
 * Maps an answer to yes or no under the chosen letters, and keeps reading answers until one maps
 * or a phase to go to comes back instead.
 */
#include "program/yes_no.h"

namespace spin {

std::optional<bool> YesOrNo(std::string_view answer, YesNoLetters letters) {
  const bool either = letters == YesNoLetters::EitherCase;
  if (answer == "Y" || (either && answer == "y")) return true;
  if (answer == "N" || (either && answer == "n")) return false;
  return std::nullopt;
}

YesNoAnswer AskYesNo(YesNoLetters letters, const std::function<KeyOrPhase()>& read) {
  for (;;) {
    const KeyOrPhase answer = read();
    // A phase wins over any key: the caller goes there, and yes stays false.
    if (answer.next) return {false, answer.next};
    if (const std::optional<bool> yes = YesOrNo(answer.key, letters)) return {*yes, std::nullopt};
  }
}

YesNoAnswer AwaitYesNo(Program& p, YesNoLetters letters) {
  return AskYesNo(letters, [&p] { return p.AwaitKey(); });
}

}  // namespace spin
