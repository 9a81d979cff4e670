/*
 * Reads the wall clock once and splits that instant into local seconds since midnight plus its
 * fraction.
 */
#include "machine/time_of_day.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace spin {

double TimeOfDayNow() {
  const auto wallNow = std::chrono::system_clock::now();
  const std::time_t wallSeconds = std::chrono::system_clock::to_time_t(wallNow);
  std::tm local{};
  localtime_r(&wallSeconds, &local);
  const double fraction =
      std::chrono::duration<double>(wallNow - std::chrono::system_clock::from_time_t(wallSeconds))
          .count();
  // The fraction is clamped to 0.99, so the result stays below the next whole second.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         std::clamp(fraction, 0.0, 0.99);
}

}  // namespace spin
