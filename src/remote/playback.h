// A device's side of a room: the server's frames shown on the device's own
// clock, a small fixed delay behind the server's time line, so that frames
// that arrive unevenly (a network's jitter) are shown as evenly as they were
// made: the wheel turns and the tunes play as in the window.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "remote/wire.h"

namespace spin {

class Playback {
 public:
  // How far behind the server's time line a device shows its frames.
  static constexpr double kDelaySeconds = 0.12;

  // `mode`: the mode of the screen the frames go to.
  explicit Playback(ScreenMode mode) : mode_(mode) {}

  // A frame of the server's (its time and changes), received at `now` on
  // the device's clock. The first frame ties the server's time line to the
  // device's; a frame that comes later than its time moves the tie on, so
  // that the frames after it keep their spacing. Its sound events go into
  // `sounds` at once, on the device's clock. False, and nothing kept, when
  // the changes cannot be believed.
  bool Add(double time, std::string_view changes, double now, std::vector<SoundEvent>& sounds);
  // When the next frame is due on the device's clock; kForever for none.
  double NextDue() const;
  // Applies the frames due by `now` to `screen`; true when there were any.
  bool ApplyDue(double now, Screen& screen);

 private:
  struct Queued {
    double due = 0;
    std::string changes;
  };
  std::deque<Queued> queue_;
  ScreenMode mode_;  // as the frames queued leave the screen
  bool tied_ = false;
  double shift_ = 0;  // the device's clock minus the server's
};

}  // namespace spin
