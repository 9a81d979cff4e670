// The one small interface the program speaks to: present the screen, take
// keys, queue sound, tell the time. Each frontend (window, headless, web)
// implements it; none owns any program state.
#pragma once

#include <limits>
#include <string>

#include "machine/exit_status.h"
#include "machine/machine.h"

namespace spin {

// A wait without a deadline: it ends only with a key.
inline constexpr double kForever = std::numeric_limits<double>::infinity();

// How a frontend that shows the screen to a person waits (the window and the
// browser alike): it sleeps until the deadline `until`, the sound's next turn
// `soundTurn` or, while the text cursor shows, the cursor's next blink,
// whichever comes first; a key wakes it sooner.
double NextWake(const Screen& screen, double now, double until, double soundTurn);
// The sleep from `now` until `wake` in whole milliseconds, rounded up (waking
// a little late costs nothing, waking early costs a turn of the wait's loop):
// at least 1, and -1 for kForever.
int SleepMilliseconds(double now, double wake);

// Thrown by a frontend when the run must end at once: the window was closed,
// the key script ran out, --until or --max-seconds was reached. Caught by the
// main loop, which closes files and writes the dumps; never reaches the user.
struct RunEnded {
  ExitStatus exitStatus = ExitStatus::Done;
};

class Host {
 public:
  virtual ~Host() = default;

  // Seconds on the program clock since the run started (virtual when headless).
  virtual double Elapsed() = 0;
  // The time of day, seconds since midnight, when the run started.
  virtual double StartTimeOfDay() = 0;

  // Show the machine's screen if it changed since the last call.
  virtual void Present(const Machine& machine) = 0;

  // Called at every keyboard read, before the buffer is looked at.
  virtual void BeforeKeyRead(Machine& machine) = 0;

  // Let time pass until the program clock reaches `until` (which may be
  // kForever); return early when `wakeOnKey` and a key is pressed, whether it
  // goes into the buffer or fires a key event. Keys that arrive are pressed
  // into machine.keyboard. The process sleeps while it waits.
  virtual void WaitUntil(Machine& machine, double until, bool wakeOnKey) = 0;

  // Sound: one tone on the program's time line (absolute program-clock times).
  virtual void PlayTone(const ToneEvent& tone) = 0;
  // Silence every tone that has not finished by `at` (a tone of duration 0).
  virtual void StopSound(double at) = 0;
  // One short tick of the speaker at `at`.
  virtual void Click(double at) = 0;

  // The phase the program enters, by its name (--until, the state dump).
  virtual void EnterPhase(const char* name) {}
};

}  // namespace spin
