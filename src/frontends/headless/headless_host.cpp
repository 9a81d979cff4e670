#include "frontends/headless/headless_host.h"

#include <algorithm>

namespace spin {

namespace {
bool Waiting(const Machine& m) { return !m.keyboard.buffer.empty() || m.keyboard.AnyPending(); }
}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, double startClock, double maxSeconds)
    : script_(std::move(script)),
      reader_(script_.text),
      startClock_(startClock),
      maxSeconds_(maxSeconds) {
  ReadNext();
}

void HeadlessHost::ReadNext() {
  ScriptItem item;
  ScriptError error;
  // The script was checked whole: an error cannot come now.
  if (reader_.Next(item, error) == KeyScriptReader::Item)
    next_ = std::move(item);
  else
    next_.reset();
}

bool HeadlessHost::ScriptDone() const {
  if (next_) return false;
  return !script_.trailingWait || now_ >= lastItemAt_ + *script_.trailingWait;
}

std::optional<double> HeadlessHost::NextTimedAt() const {
  if (next_) {
    if (next_->wait) return lastItemAt_ + *next_->wait;
    return std::nullopt;
  }
  if (script_.trailingWait && now_ < lastItemAt_ + *script_.trailingWait)
    return lastItemAt_ + *script_.trailingWait;
  return std::nullopt;
}

bool HeadlessHost::Deliver(Machine& machine) {
  const ScriptItem item = std::move(*next_);
  ReadNext();
  lastItemAt_ = now_;
  if (item.kind == ScriptItem::Snap) {
    if (snap_) snap_(item.snapName);
    return false;
  }
  machine.keyboard.Press(item.key);
  return true;
}

void HeadlessHost::BeforeKeyRead(Machine& machine) {
  // Untimed items happen at the first read at which every earlier key has
  // been taken: the player answers when asked.
  while (next_ && !next_->wait && !Waiting(machine)) Deliver(machine);
  if (!Waiting(machine) && ScriptDone()) throw RunEnded{ExitStatus::Done};
}

void HeadlessHost::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  const uint64_t pressed = machine.keyboard.keysPressed;
  for (;;) {
    std::optional<double> at = NextTimedAt();
    if (at && *at <= until) {
      if (*at > maxSeconds_) break;
      now_ = std::max(now_, *at);
      if (next_) {
        Deliver(machine);
        if (wakeOnKey && machine.keyboard.keysPressed != pressed) return;
      }
      continue;
    }
    if (until == kForever && wakeOnKey) {
      // The program waits for a key with nothing timed to come: the next
      // key of the script is its answer; with none left the run is over.
      if (next_) {
        Deliver(machine);
        if (machine.keyboard.keysPressed != pressed) return;
        continue;
      }
      if (ScriptDone()) throw RunEnded{ExitStatus::Done};
    }
    break;
  }
  if (until > maxSeconds_) {
    now_ = std::max(now_, maxSeconds_);
    throw RunEnded{ExitStatus::TooLong};
  }
  now_ = std::max(now_, until);
  if (passed_) passed_(now_);
}

}  // namespace spin
