// A device's WebSocket: its messages in, at most so many a second, to the
// rooms; its room's messages out through a queue of bounded size. It is
// closed when its first message does not come in time, when it answers no
// ping, when it breaks the rules and when it falls too far behind.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontends/server/client_count.h"
#include "frontends/server/device.h"
#include "frontends/server/http_session.h"
#include "frontends/server/room_registry.h"
#include "frontends/server/serve_options.h"

namespace spin {

class DeviceSession;

// The device sessions open now, by number: what the server's stop closes.
class DeviceSessions {
 public:
  void Add(uint64_t id, std::weak_ptr<DeviceSession> session) { open_[id] = std::move(session); }
  void Remove(uint64_t id) { open_.erase(id); }
  std::vector<std::shared_ptr<DeviceSession>> All() const;
  size_t Count() const { return open_.size(); }

 private:
  std::unordered_map<uint64_t, std::weak_ptr<DeviceSession>> open_;
};

class DeviceSession : public Device {
 public:
  DeviceSession(boost::beast::tcp_stream stream, RoomRegistry& rooms, DeviceSessions& sessions,
                const ServeOptions& options, std::shared_ptr<Ticket> ticket, std::string room,
                uint64_t id);

  // Takes the WebSocket's handshake; with a `refusal`, says it and closes.
  void Start(WebSocketRequest request, const char* refusal);

  using Device::Send;
  void Send(std::shared_ptr<const std::string> message) override;
  void CloseWith(std::string_view reason) override;
  // Closes at once: a device that breaks the rules or cannot keep up.
  void Drop();

 private:
  std::shared_ptr<DeviceSession> Self() {
    return std::static_pointer_cast<DeviceSession>(shared_from_this());
  }
  void Read();
  void OnRead(boost::beast::error_code ec);
  // A bucket of messages, filled at the rate, up to twice as many.
  bool Allowed();
  void Write();
  void OnWrite(boost::beast::error_code ec);
  void Finish();
  // Leaves its room, once.
  void Gone();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  RoomRegistry& rooms_;
  DeviceSessions& sessions_;
  const ServeOptions& options_;
  std::shared_ptr<Ticket> ticket_;
  boost::asio::steady_timer hello_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;
  bool gone_ = false;
  std::chrono::steady_clock::time_point lastRefill_;
  double tokens_;
};

}  // namespace spin
