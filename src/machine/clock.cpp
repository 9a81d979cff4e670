// The clock services: the time of day, pauses, and the random numbers seeded
// from the clock.
#include <cmath>
#include <cstring>

#include "machine/console.h"

namespace spin {

float Console::Timer() {
  double tod = std::fmod(host_.StartTimeOfDay() + host_.Elapsed(), 86400.0);
  return static_cast<float>(std::floor(tod * 100.0 + 1e-6) / 100.0);
}

void Console::Pause(double seconds) {
  const double end = Now() + seconds;
  const uint64_t pressed = m_.keyboard.keysPressed;
  while (Now() < end) {
    if (m_.keyboard.keysPressed != pressed || m_.keyboard.AnyPending()) return;
    WaitForKey(end);
  }
}

void Console::SleepUntil(double until) {
  while (Now() < until) host_.WaitUntil(m_, until, false);
}

void Console::Randomize(float seed) {
  // The seed's bit pattern folded into the generator's 24-bit state.
  uint32_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  rndState_ = ((bits & 0xFFFF) ^ (bits >> 16) ^ (bits >> 8)) & 0xFFFFFF;
  rndState_ = (rndState_ << 8 | 0x5A) & 0xFFFFFF;
}

float Console::Rnd() {
  // A 24-bit linear congruential generator: the same numbers on every machine.
  rndState_ = (rndState_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<float>(rndState_) / 16777216.0f;
}

}  // namespace spin
