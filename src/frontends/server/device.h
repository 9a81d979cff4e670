// A device's connection as the rooms see it: where its messages go, how it
// is sent away, and which seat it holds. The WebSocket behind it is the
// device session's (device_session.h); the rooms know no socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace spin {

class Device : public std::enable_shared_from_this<Device> {
 public:
  Device(std::string room, uint64_t id, std::string address)
      : room(std::move(room)), id(id), address(std::move(address)) {}
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Queues a message for the device; one that falls too far behind is
  // dropped (and leaves its room).
  virtual void Send(std::shared_ptr<const std::string> message) = 0;
  void Send(std::string message) { Send(std::make_shared<const std::string>(std::move(message))); }
  // Says why, then closes; the device leaves its room.
  virtual void CloseWith(std::string_view reason) = 0;

  const std::string room;     // the code its address names
  const uint64_t id;          // its connection's number, never 0
  const std::string address;  // the client's, as its limits count it (ClientKey)
  int seat = -1;              // -1 before open or join, 0 watching, 1-3 a seat
  bool synced = false;        // has had its keyframe: frames go to it
};

}  // namespace spin
