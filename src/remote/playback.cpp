/*
 * Queues the server's frames, each due on the device's clock at its server time plus a shift; Add
 * fills the queue, NextDue says when to wake, and ApplyDue applies due frames in arrival order.
 */
#include "remote/playback.h"

#include "machine/host.h"

namespace spin {

bool Playback::Add(double time, std::string_view changes, double now,
                   std::vector<SoundEvent>& sounds) {
  const size_t heard = sounds.size();
  if (!CheckFrame(changes, mode_, &sounds)) return false;
  if (!tied_) {
    // E.g. a frame of time 5.0 arriving at now 20.0 gives a shift of 15.12, so it is due at 20.12.
    shift_ = now - time + kDelaySeconds;
    tied_ = true;
  }
  // Late: from here on the frames are shown that much later.
  if (time + shift_ < now) shift_ = now - time;
  // Only the sounds this frame added are moved.
  for (size_t i = heard; i < sounds.size(); ++i) {
    SoundEvent& e = sounds[i];
    if (e.kind == SoundEvent::Tone)
      e.tone.start += shift_;
    else
      e.at += shift_;
  }
  queue_.push_back(Queued{time + shift_, std::string(changes)});
  return true;
}

double Playback::NextDue() const { return queue_.empty() ? kForever : queue_.front().due; }

bool Playback::ApplyDue(double now, Screen& screen) {
  bool any = false;
  while (!queue_.empty() && queue_.front().due <= now) {
    ApplyFrame(queue_.front().changes, screen);
    queue_.pop_front();
    any = true;
  }
  return any;
}

}  // namespace spin
