// The rooms of a server: each room's seats, the tokens that bring a device
// back to its seat and the devices in them, its watchers, the timeouts of a
// seat left empty and of a room with no device in it, and what a device's
// messages do to its room. It lives on the network's thread and knows no
// socket and no clock of its own: a device is a Device, a room's program a
// RoomGame, and time passes through Timers (the server's are Asio's).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontends/server/device.h"
#include "frontends/server/serve_options.h"
#include "machine/machine.h"
#include "remote/seat_rule.h"

namespace spin {

// A room's program as the rooms see it (room_program.h runs it on a thread
// of its own). Its messages come back through RoomRegistry::Deliver, and
// its end through RoomRegistry::Ended.
class RoomGame {
 public:
  virtual ~RoomGame() = default;  // the program has ended, or is ended now
  // A key from `seat` (0: a device that watches), sent from `connection`.
  virtual void PushKey(int seat, uint64_t connection, const PhysicalKey& key) = 0;
  // A device has joined: it gets the whole screen, then the frames after it.
  virtual void RequestKeyframe(uint64_t connection) = 0;
  virtual void SetSeatsPresent(const SeatsPresent& present) = 0;
  // The room closes: its program ends at its next wait.
  virtual void Close() = 0;
};

// Starts the program of room `serial`; nothing when it cannot.
using StartGame = std::function<std::unique_ptr<RoomGame>(uint64_t serial)>;

// The rooms' time, on the network's thread.
class Timers {
 public:
  virtual ~Timers() = default;
  // Seconds on a steady clock.
  virtual double Now() = 0;
  // Calls `fire` once `seconds` have passed, unless cancelled before; the
  // timer's number, never 0.
  virtual uint64_t After(double seconds, std::function<void()> fire) = 0;
  // Nothing for 0 or a timer that has fired.
  virtual void Cancel(uint64_t timer) = 0;
};

// The key a device's "key TOKEN" names: one key, written as a key script
// writes it; nothing for anything else.
std::optional<PhysicalKey> KeyFromToken(std::string_view token);

class RoomRegistry {
 public:
  RoomRegistry(const ServeOptions& options, Timers& timers, StartGame start);
  ~RoomRegistry();
  RoomRegistry(const RoomRegistry&) = delete;
  RoomRegistry& operator=(const RoomRegistry&) = delete;

  // A device's message as it came: "open", "join [TOKEN]", or a key. One
  // that breaks the rules sends the device away, with the reason.
  void Receive(Device& device, std::string_view text);
  // The device has gone: its seat waits for it for --seat-minutes, and a
  // room with nobody in it ends after --empty-minutes.
  void Leave(Device& device);
  // A message of room `serial`'s program: for its device `connection`, or
  // for each of its devices that has had its keyframe (0).
  void Deliver(uint64_t serial, uint64_t connection,
               const std::shared_ptr<const std::string>& message);
  // Room `serial`'s program has ended: closed, or failed by itself, when
  // its devices are told.
  void Ended(uint64_t serial);
  // Ends every room, and waits for their programs.
  void CloseAll();

  // The rooms open now, from any thread.
  int Rooms() const { return count_; }

 private:
  struct Room;
  void Open(Device& device);
  void Join(Device& device, const std::string& token);
  void SeatDevice(Room& room, int seat, Device& device, std::string token);
  void FreeSeat(const std::weak_ptr<Room>& room, int seat);
  void UpdatePresent(Room& room);
  bool AnyoneIn(Room& room);
  void CloseRoom(const std::shared_ptr<Room>& room);
  // Takes a room out of those open.
  void Forget(Room& room);

  const ServeOptions& options_;
  Timers& timers_;
  StartGame start_;
  std::unordered_map<std::string, std::shared_ptr<Room>> rooms_;  // open, by code
  std::unordered_map<uint64_t, std::shared_ptr<Room>> serials_;   // the same, by serial
  std::vector<std::shared_ptr<Room>> ending_;                     // closed, their programs ending
  std::unordered_map<std::string, int> openedFrom_;  // rooms open, by their opener's address
  uint64_t nextSerial_ = 1;
  std::atomic<int> count_{0};
};

}  // namespace spin
