// A clock for the rooms' timers that moves only when told, firing the timers
// due on the way in their order: for the rooms' tests and their fuzzer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "frontends/server/room_registry.h"

namespace spin::testing {

class FakeTimers : public spin::Timers {
 public:
  double Now() override { return now_; }
  uint64_t After(double seconds, std::function<void()> fire) override {
    timers_[next_] = {now_ + seconds, std::move(fire)};
    return next_++;
  }
  void Cancel(uint64_t timer) override { timers_.erase(timer); }
  // Moves the clock on, firing the timers due on the way in their order.
  void Pass(double seconds) {
    const double end = now_ + seconds;
    for (;;) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at))
          due = it;
      if (due == timers_.end()) break;
      now_ = due->second.at;
      auto fire = std::move(due->second.fire);
      timers_.erase(due);
      fire();
    }
    now_ = end;
  }

 private:
  struct Timer {
    double at;
    std::function<void()> fire;
  };
  double now_ = 0;
  uint64_t next_ = 1;
  std::map<uint64_t, Timer> timers_;
};

}  // namespace spin::testing
