// The timed prompt for one letter, after a spin and after a bought vowel: 15
// seconds, counted down at the side of the wheel.
#include <cmath>

#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/call_letter.h"
#include "screens/game/rules.h"

namespace spin {

namespace {

// The clock shows hundredths: the limit has passed at the first reading more
// than 15 seconds after the start.
constexpr float kClockStep = 0.01f;

int Countdown(float elapsed) {
  return static_cast<int>(kTurnLimitSeconds) - static_cast<int>(std::floor(elapsed));
}

}  // namespace

Phase StepLetterPrompt(Program& p) {
  Console& con = p.con;
  const float start = con.Timer();
  con.PrintAt(kMessageRow, 1, "What letter please ?");
  float elapsed = 0;
  for (;;) {
    // Every pass puts the keyboard back to capitals.
    con.ForceCapsLock();
    const std::string k = con.Inkey();
    // The countdown shows the time measured on the previous pass.
    const int shown = Countdown(elapsed);
    con.Locate(kCountdownRow, kCountdownColumn);
    con.PrintNumber(long{shown});
    con.NewLine();
    elapsed = TurnElapsed(start, con.Timer());
    if (elapsed > kTurnLimitSeconds) return Phase::TimeUp;
    if (k.empty()) {
      // Nothing happens until a key comes, the countdown moves on or the time
      // is up: the prompt sleeps until the first of them. A countdown already
      // behind the clock is brought up to date by the next pass at once.
      if (Countdown(elapsed) == shown) {
        const float next = std::min(std::floor(elapsed) + 1, kTurnLimitSeconds + kClockStep);
        con.WaitForKey(con.Now() + (next - elapsed));
      }
      continue;
    }
    if (k.size() != 1) continue;  // function keys and the like do nothing here
    if (std::optional<Phase> next = CallLetter(p, k[0])) return *next;
  }
}

}  // namespace spin
