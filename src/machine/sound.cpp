// Tones, the note queue and the speaker's click.
#include "machine/sound.h"

#include <algorithm>

#include "machine/console.h"

namespace spin {

int Sound::QueuedNotes() {
  DropFinished(con_.Now());
  return static_cast<int>(ends_.size());
}

void Sound::DropFinished(double now) {
  while (!ends_.empty() && ends_.front() <= now) ends_.pop_front();
}

void Sound::Queue(double frequency, double seconds, double sounding) {
  DropFinished(con_.Now());
  // A full background queue holds the program up until a note has played.
  while (!foreground_ && static_cast<int>(ends_.size()) >= kQueueCapacity) {
    con_.SleepUntil(ends_.front());
    DropFinished(con_.Now());
  }
  const double start = std::max(con_.Now(), queueEnd_);
  if (frequency > 0 && sounding > 0) con_.host().PlayTone(ToneEvent{start, sounding, frequency});
  queueEnd_ = start + seconds;
  ends_.push_back(queueEnd_);
  if (foreground_) con_.SleepUntil(queueEnd_);
}

void Sound::StopAll() {
  const double now = con_.Now();
  con_.host().StopSound(now);
  ends_.clear();
  queueEnd_ = now;
}

bool Sound::Tone(double frequency, double ticks) {
  if (!(ticks >= 0 && ticks <= 65535)) return false;
  if (ticks == 0) {
    StopAll();  // whatever the frequency
    return true;
  }
  if (!(frequency >= 37 && frequency <= kSilentFrequency)) return false;
  const double seconds = ticks / kTicksPerSecond;
  Queue(frequency >= kSilentFrequency ? 0 : frequency, seconds, seconds);
  return true;
}

void Sound::Click() {
  // The speaker has one voice: its tick also cuts off any tune in progress.
  con_.host().Click(con_.Now());
  StopAll();
}

void Sound::SetMusicVariable(std::string name, std::string music) {
  variables_[std::move(name)] = std::move(music);
}

}  // namespace spin
