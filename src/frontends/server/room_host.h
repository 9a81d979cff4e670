// The frontend of a room's program: it runs on the room's own thread, on the
// real clock, and shows its screen and plays its sound on the room's devices.
// Present turns the screen into the changes since the last frame; the sound
// goes into the frame with its times; at every look at the keyboard and
// every wait the frame is sent. Keys come from the room's devices, each with
// its seat, and count only when the seat rule says that seat may act. The
// room's thread sleeps in its waits until the deadline or until a device
// gives it something to do.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "machine/host.h"
#include "program/phase.h"
#include "remote/seat_rule.h"
#include "remote/wire.h"

namespace spin {

struct Program;

// Where a room's messages go: to one device (by its connection's number), or
// to every device of the room that has had its keyframe (0).
using RoomSend = std::function<void(uint64_t connection, std::string message)>;

class RoomHost : public Host {
 public:
  explicit RoomHost(RoomSend send);

  // The program's side, on the room's thread.
  double Elapsed() override;
  double StartTimeOfDay() override { return startTimeOfDay_; }
  void Present(const Machine& machine) override;
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;
  void PlayTone(const ToneEvent& tone) override;
  void StopSound(double at) override;
  void Click(double at) override;
  void EnterPhase(const char* name) override;

  // A game begins: the program clock starts again at 0, the time of day
  // with it.
  void StartGame();
  // The program whose state the seat rule reads.
  void Watch(const Program* program) { program_ = program; }
  // The program has ended: its last screen is sent, the devices are told,
  // and the room waits for a key from seat 1 to start a new game. False
  // when the room closes instead.
  bool AwaitNewGame(const Machine& machine);

  // The devices' side, from the network's thread.
  // A key from `seat` (0: a device that watches), sent from `connection`.
  void PushKey(int seat, uint64_t connection, const PhysicalKey& key);
  // A device has joined: it gets the whole screen, then the frames after it.
  void RequestKeyframe(uint64_t connection);
  void SetSeatsPresent(const SeatsPresent& present);
  // The room closes: its program ends at its next wait.
  void Close();

  // For tests: the room's thread waits for something to do.
  bool Sleeping() const;

 private:
  struct Inbound {
    enum Kind { Key, Keyframe } kind = Key;
    int seat = 0;
    uint64_t connection = 0;
    PhysicalKey key;
  };
  // Sends what changed, and takes what the devices left: keyframes, and the
  // keys of the seat that may act pressed into the machine.
  void Look(Machine& machine);
  void SendFrame();
  // Takes the devices' work: keyframes at once, and keys one at a time
  // through `take` while `ready` says the program can take one (so that
  // each key is judged when the program reads it, not typed ahead into a
  // turn that is not yet its seat's).
  void TakeInbound(const std::function<bool()>& ready,
                   const std::function<void(const Inbound&)>& take);
  // Sleeps until `deadline`, the room closes, or a device gives it work
  // that came after the last look.
  void Sleep(std::chrono::steady_clock::time_point deadline);
  // The room's clock, for the frames' times.
  double RoomSeconds() const;
  void Refuse(const Inbound& in, KeyVerdict verdict);
  // The room's state as the devices have it: the seat that may act and the phase.
  std::string Status();

  RoomSend send_;
  FrameEncoder encoder_;
  std::chrono::steady_clock::time_point roomStart_, gameStart_;
  double gameOffset_ = 0;  // the room's clock at the game's start
  double startTimeOfDay_ = 0;
  const Program* program_ = nullptr;
  Phase phase_ = Phase::ProgramStart;
  std::string statusSent_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Inbound> inbound_;
  uint64_t pushed_ = 0;  // work given so far
  uint64_t looked_ = 0;  // work given by the last look
  SeatsPresent present_{};
  bool closing_ = false;
  bool sleeping_ = false;
};

}  // namespace spin
