/*
 * Works out how long a frontend may sleep, as a deadline and as whole milliseconds.
 */
#include "machine/host.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "machine/render.h"

namespace spin {

double NextWake(const Screen& screen, double now, double until, double soundTurn) {
  double wake = std::min(until, soundTurn);
  if (screen.mode == ScreenMode::Text && screen.cursorVisible)
    wake = std::min(wake, NextBlinkChange(now));
  return wake;
}

int SleepMilliseconds(double now, double wake) {
  if (wake == kForever) return -1;
  // With now 1.0 and wake 1.0004, 0.4 ms rounds up to 1; a wake already past gives 0 or less,
  // which the clamp also raises to 1.
  const double ms = std::ceil((wake - now) * 1000.0);
  return static_cast<int>(std::clamp(ms, 1.0, static_cast<double>(INT_MAX)));
}

}  // namespace spin
