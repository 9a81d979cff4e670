/*
 * Runs one room on the server. The program's side calls Present, Look, WaitUntil and AwaitNewGame
 * to send screen changes, sound and status out through send_. Other threads queue keys and
 * keyframe requests with PushKey and RequestKeyframe. mutex_ guards the inbound queue, the seats
 * present and the closing flag; pushed_ against looked_ tells Sleep whether anything has come in
 * since the last look. Game seconds count from StartGame and room seconds from construction, and
 * gameOffset_ turns sound times into room time.
 */
#include "frontends/server/room_host.h"

#include <algorithm>

#include "machine/time_of_day.h"
#include "program/program.h"

namespace spin {

namespace {

// A deadline on the real clock `seconds` after `start`, kept far from the
// clock's end for a wait without one.
std::chrono::steady_clock::time_point Deadline(std::chrono::steady_clock::time_point start,
                                               double seconds) {
  // Waits are capped at a year, so a huge wait such as kForever cannot overflow the clock when
  // added to start.
  const double far = 365.0 * 86400;
  return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(std::min(seconds, far)));
}

constexpr const char* kGameEnded =
    "The game has ended. Player 1 starts a new one in this room with any key.";
constexpr const char* kNewGameFromSeatOne = "Player 1 starts the next game.";

}  // namespace

RoomHost::RoomHost(RoomSend send)
    : send_(std::move(send)),
      roomStart_(std::chrono::steady_clock::now()),
      gameStart_(roomStart_),
      startTimeOfDay_(TimeOfDayNow()) {}

double RoomHost::Elapsed() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - gameStart_).count();
}

double RoomHost::RoomSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - roomStart_).count();
}

void RoomHost::StartGame() {
  phase_ = Phase::ProgramStart;
  gameStart_ = std::chrono::steady_clock::now();
  // For a game started 120 s into the room, a tone at game time 3 s is sent at room time 123 s.
  gameOffset_ = std::chrono::duration<double>(gameStart_ - roomStart_).count();
  startTimeOfDay_ = TimeOfDayNow();
}

void RoomHost::EnterPhase(const char* name) {
  if (const std::optional<Phase> phase = PhaseFromName(name)) phase_ = *phase;
  std::string status = Status();
  // The status goes out only when it changes, so entering the same phase twice sends nothing.
  if (status == statusSent_) return;
  statusSent_ = status;
  send_(0, std::move(status));
}

std::string RoomHost::Status() {
  SeatsPresent present;
  {
    std::lock_guard lock(mutex_);
    // present_ is copied under the lock, so ActingSeat runs without holding it.
    present = present_;
  }
  const int seat = program_ ? ActingSeat(phase_, program_->game, present) : 1;
  return StatusMessage(seat, PhaseName(phase_));
}

void RoomHost::Present(const Machine& machine) { encoder_.Changes(machine.screen); }

// Sound events go to the devices on the room's clock.
void RoomHost::PlayTone(const ToneEvent& tone) {
  ToneEvent t = tone;
  t.start += gameOffset_;
  encoder_.Add({SoundEvent::Tone, t, 0});
}
void RoomHost::StopSound(double at) { encoder_.Add({SoundEvent::Stop, {}, at + gameOffset_}); }
void RoomHost::Click(double at) { encoder_.Add({SoundEvent::Click, {}, at + gameOffset_}); }

void RoomHost::SendFrame() {
  std::string frame = encoder_.Take(RoomSeconds());
  if (!frame.empty()) send_(0, std::move(frame));
}

void RoomHost::TakeInbound(const std::function<bool()>& ready,
                           const std::function<void(const Inbound&)>& take) {
  for (;;) {
    Inbound in;
    {
      std::lock_guard lock(mutex_);
      // Everything pushed so far counts as seen, so Sleep does not wake for it again.
      looked_ = pushed_;
      // Keyframe requests go ahead of keys and are served even when ready() refuses, so a joining
      // device gets its picture while keys wait.
      const auto keyframe = std::find_if(inbound_.begin(), inbound_.end(), [](const Inbound& i) {
        return i.kind == Inbound::Keyframe;
      });
      if (keyframe != inbound_.end()) {
        in = *keyframe;
        inbound_.erase(keyframe);
      } else if (!inbound_.empty() && ready()) {
        in = inbound_.front();
        inbound_.pop_front();
      } else {
        return;
      }
    }
    if (in.kind == Inbound::Keyframe) {
      send_(in.connection, encoder_.Keyframe(RoomSeconds()));
      send_(in.connection, Status());
    } else
      take(in);
  }
}

void RoomHost::Sleep(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  sleeping_ = true;
  // Wakes early on Close or on a push made since the last look; the predicate absorbs spurious
  // wakeups.
  wake_.wait_until(lock, deadline, [&] { return closing_ || pushed_ != looked_; });
  sleeping_ = false;
}

void RoomHost::Refuse(const Inbound& in, KeyVerdict verdict) {
  SeatsPresent present;
  {
    std::lock_guard lock(mutex_);
    present = present_;
  }
  send_(in.connection, NoticeMessage(RefusalText(verdict, phase_, program_->game, present)));
}

void RoomHost::Look(Machine& machine) {
  encoder_.Changes(machine.screen);
  SendFrame();
  SeatsPresent present;
  {
    std::lock_guard lock(mutex_);
    present = present_;
    // Closing throws out of the program's run from any wait or key read that looks.
    if (closing_) throw RunEnded{ExitStatus::Done};
  }
  const Keyboard& keyboard = machine.keyboard;
  // Later keys stay queued until the keyboard is empty and has nothing pending, so each key is
  // judged against the phase in force when its turn comes.
  TakeInbound([&] { return keyboard.buffer.empty() && !keyboard.AnyPending(); },
              [&](const Inbound& in) {
                const KeyVerdict verdict =
                    JudgeKey(phase_, program_->game, present, in.seat, in.key);
                if (verdict == KeyVerdict::Take)
                  machine.keyboard.Press(in.key);
                else
                  Refuse(in, verdict);
              });
}

void RoomHost::BeforeKeyRead(Machine& machine) { Look(machine); }

void RoomHost::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  // keysPressed at entry tells whether a key was taken during the wait.
  const uint64_t pressed = machine.keyboard.keysPressed;
  for (;;) {
    Look(machine);
    if (wakeOnKey && machine.keyboard.keysPressed != pressed) return;
    if (Elapsed() >= until) return;
    Sleep(Deadline(gameStart_, until));
  }
}

bool RoomHost::AwaitNewGame(const Machine& machine) {
  encoder_.Changes(machine.screen);
  SendFrame();
  send_(0, NoticeMessage(kGameEnded));
  EnterPhase(PhaseName(Phase::End));
  for (;;) {
    // A room that closes starts no game, whatever keys are still waiting.
    {
      std::lock_guard lock(mutex_);
      if (closing_) return false;
    }
    bool start = false;
    // ready() turns false after seat 1's key, so keys behind it stay queued for the new game; keys
    // from other seats only get a notice.
    TakeInbound([&] { return !start; },
                [&](const Inbound& in) {
                  if (in.seat == 1)
                    start = true;
                  else
                    send_(in.connection,
                          NoticeMessage(in.seat == 0 ? RefusalText(KeyVerdict::Watching, phase_,
                                                                   program_->game, {})
                                                     : kNewGameFromSeatOne));
                });
    if (start) return true;
    Sleep(Deadline(gameStart_, kForever));
  }
}

void RoomHost::PushKey(int seat, uint64_t connection, const PhysicalKey& key) {
  std::lock_guard lock(mutex_);
  inbound_.push_back(Inbound{Inbound::Key, seat, connection, key});
  // Each push bumps pushed_, so Sleep and Sleeping can tell new input from input already looked
  // at.
  ++pushed_;
  wake_.notify_one();
}

void RoomHost::RequestKeyframe(uint64_t connection) {
  std::lock_guard lock(mutex_);
  inbound_.push_back(Inbound{Inbound::Keyframe, 0, connection, {}});
  ++pushed_;
  wake_.notify_one();
}

void RoomHost::SetSeatsPresent(const SeatsPresent& present) {
  std::lock_guard lock(mutex_);
  present_ = present;
}

void RoomHost::Close() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  wake_.notify_one();
}

bool RoomHost::Sleeping() const {
  std::lock_guard lock(mutex_);
  // True only while the program sleeps with no input unseen.
  return sleeping_ && pushed_ == looked_;
}

}  // namespace spin
