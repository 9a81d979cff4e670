#include "frontends/headless/headless_host.h"

#include <algorithm>

namespace spin {

namespace {
bool Waiting(const Machine& m) { return !m.keyboard.buffer.empty() || m.keyboard.AnyPending(); }
}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, double startClock, double maxSeconds)
    : script_(std::move(script)), startClock_(startClock), maxSeconds_(maxSeconds) {}

bool HeadlessHost::ScriptDone() const {
  if (next_ < script_.items.size()) return false;
  return !script_.trailingWait || now_ >= lastItemAt_ + *script_.trailingWait;
}

std::optional<double> HeadlessHost::NextTimedAt() const {
  if (next_ < script_.items.size()) {
    const ScriptItem& item = script_.items[next_];
    if (item.wait) return lastItemAt_ + *item.wait;
    return std::nullopt;
  }
  if (script_.trailingWait && now_ < lastItemAt_ + *script_.trailingWait)
    return lastItemAt_ + *script_.trailingWait;
  return std::nullopt;
}

bool HeadlessHost::Deliver(Machine& machine) {
  const ScriptItem& item = script_.items[next_++];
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
  while (next_ < script_.items.size() && !script_.items[next_].wait && !Waiting(machine))
    Deliver(machine);
  if (!Waiting(machine) && ScriptDone()) throw RunEnded{0};
}

void HeadlessHost::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  const uint64_t pressed = machine.keyboard.keysPressed;
  for (;;) {
    std::optional<double> at = NextTimedAt();
    if (at && *at <= until) {
      if (*at > maxSeconds_) break;
      now_ = std::max(now_, *at);
      if (next_ < script_.items.size()) {
        Deliver(machine);
        if (wakeOnKey && machine.keyboard.keysPressed != pressed) return;
      }
      continue;
    }
    if (until == kForever && wakeOnKey) {
      // The program waits for a key with nothing timed to come: the next
      // key of the script is its answer; with none left the run is over.
      if (next_ < script_.items.size()) {
        Deliver(machine);
        if (machine.keyboard.keysPressed != pressed) return;
        continue;
      }
      if (ScriptDone()) throw RunEnded{0};
    }
    break;
  }
  if (until > maxSeconds_) {
    now_ = std::max(now_, maxSeconds_);
    throw RunEnded{3};
  }
  now_ = std::max(now_, until);
  if (passed_) passed_(now_);
}

}  // namespace spin
