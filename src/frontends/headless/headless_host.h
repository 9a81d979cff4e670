// The headless frontend: no window and no sound device; the clock is virtual
// and the keys come from a key script.
#pragma once

#include <functional>
#include <string>

#include "machine/host.h"
#include "machine/synth.h"
#include "recording/key_script.h"

namespace spin {

class HeadlessHost : public Host {
 public:
  HeadlessHost(KeyScript script, double startClock, double maxSeconds);
  // The script's reader points into the host's own copy of its text.
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  double Elapsed() override { return now_; }
  double StartTimeOfDay() override { return startClock_; }
  void Present(const Machine&) override {}
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;
  void PlayTone(const ToneEvent& tone) override { synth_.Add(tone); }
  void StopSound(double at) override { synth_.StopAfter(at); }
  void Click(double at) override { synth_.Click(at); }
  void EnterPhase(const char* name) override { phase_ = name; }

  // Called when a <snap NAME> item happens.
  void OnSnap(std::function<void(const std::string&)> snap) { snap_ = std::move(snap); }
  // Called each time virtual time has passed, with the time now.
  void OnTimePassed(std::function<void(double)> passed) { passed_ = std::move(passed); }
  const std::string& CurrentPhase() const { return phase_; }
  ToneSynth& Synth() { return synth_; }

 private:
  bool ScriptDone() const;
  // The time of the next timed item (or the end of a trailing wait), if any.
  std::optional<double> NextTimedAt() const;
  // Makes the next item happen now. Returns true for a key.
  bool Deliver(Machine& machine);

  // Takes the item after the one delivered from the script's text.
  void ReadNext();

  KeyScript script_;
  KeyScriptReader reader_;
  std::optional<ScriptItem> next_;  // the item to come, none at the end
  double now_ = 0;
  double lastItemAt_ = 0;  // when the item before the next one happened
  double startClock_;
  double maxSeconds_;
  std::string phase_ = "ProgramStart";
  std::function<void(const std::string&)> snap_;
  std::function<void(double)> passed_;
  ToneSynth synth_;
};

}  // namespace spin
