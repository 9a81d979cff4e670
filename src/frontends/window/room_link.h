// A room's WebSocket for `spinword --join`, on a thread of its own: what
// comes is queued for the window's loop, which `wake` wakes; what goes is
// written in turn. Over wss the server's certificate must be one the
// system's authorities vouch for (OpenSSL's SSL_CERT_FILE names others) and
// be for the host the link names; one that is not ends the link for good,
// with the reason, and nothing is sent in plain instead.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spin {

// Where a room is: the server's host and port, the WebSocket's target, and
// whether it is reached over TLS (wss).
struct RoomAddress {
  std::string host;
  std::string port;
  std::string target;  // /ws?room=CODE
  bool secure = false;
};

class RoomLink {
 public:
  // Connects, and sends `hello` first. `wake` is called on the link's
  // thread when a message has come and when the link has ended.
  RoomLink(RoomAddress address, std::string hello, std::function<void()> wake);
  ~RoomLink();
  RoomLink(const RoomLink&) = delete;
  RoomLink& operator=(const RoomLink&) = delete;

  void Send(std::string text);
  // What came since the last call, and whether the link has ended.
  std::vector<std::string> Take(bool* ended);
  // Why the link ended when trying again cannot help (the server's
  // certificate was not trusted); "" otherwise.
  std::string Refusal() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace spin
