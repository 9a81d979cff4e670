/*
 * Runs one device's WebSocket: Start sets limits and timeouts and accepts it, then a hello timer
 * closes a device that has taken no seat in time. Reads pass a token bucket and go to the room
 * registry; outgoing messages wait in a byte-bounded queue and are written one at a time.
 * CloseWith closes once the queue has drained, and Drop closes the socket at once; both go through
 * Gone, which removes the session and leaves its room once. Each pending handler holds a shared
 * pointer, keeping the session alive until its callbacks end.
 */
#include "frontends/server/device_session.h"

#include <iostream>

#include "remote/wire.h"

namespace spin {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

namespace {

// A WebSocket's handshake, and its first message (open or join).
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
constexpr auto kHelloTimeout = std::chrono::seconds(10);
// A device that answers no ping for this long is gone.
constexpr auto kIdleTimeout = std::chrono::seconds(60);

}  // namespace

std::vector<std::shared_ptr<DeviceSession>> DeviceSessions::All() const {
  std::vector<std::shared_ptr<DeviceSession>> all;
  // Sessions already destroyed but not yet removed fail to lock and are left out.
  for (const auto& [id, weak] : open_)
    if (auto s = weak.lock()) all.push_back(std::move(s));
  return all;
}

DeviceSession::DeviceSession(beast::tcp_stream stream, RoomRegistry& rooms,
                             DeviceSessions& sessions, const ServeOptions& options,
                             std::shared_ptr<Ticket> ticket, std::string room, uint64_t id)
    : Device(std::move(room), id, ticket->Client()),
      ws_(std::move(stream)),
      rooms_(rooms),
      sessions_(sessions),
      options_(options),
      ticket_(std::move(ticket)),
      hello_(ws_.get_executor()),
      lastRefill_(std::chrono::steady_clock::now()),
      tokens_(2 * options.messagesPerSecond) {}

void DeviceSession::Start(WebSocketRequest request, const char* refusal) {
  // The stream's own timer is turned off; the WebSocket timeouts set below take over.
  beast::get_lowest_layer(ws_).expires_never();
  // The system's buffer would otherwise grow to megabytes for a device that
  // stops reading, beyond the queue's bound.
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().set_option(
      asio::socket_base::send_buffer_size(static_cast<int>(options_.deviceSendBuffer)), ignored);
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = kHandshakeTimeout;
  timeouts.idle_timeout = kIdleTimeout;
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& r) { r.set(http::field::server, "SPINWORD"); }));
  ws_.read_message_max(kMaxClientMessageBytes);
  ws_.binary(true);
  // A refused device still completes the handshake, so it can be told why over the WebSocket.
  ws_.async_accept(request, [self = Self(), refusal](beast::error_code ec) {
    if (ec) return;
    if (refusal) {
      self->CloseWith(refusal);
      return;
    }
    // Cancelling the timer gives it an error, so it closes the device only when it really runs out
    // with no seat taken.
    self->hello_.expires_after(kHelloTimeout);
    self->hello_.async_wait([weak = std::weak_ptr<DeviceSession>(self)](beast::error_code ec) {
      if (auto s = weak.lock(); s && !ec && s->seat < 0)
        s->CloseWith("Nothing was asked of the room.");
    });
    self->Read();
  });
}

void DeviceSession::Send(std::shared_ptr<const std::string> message) {
  if (closing_ || gone_) return;
  // A slow or stalled device must not hold the room's memory.
  if (queuedBytes_ + message->size() > options_.maxQueuedBytes) {
    std::cerr << "spinword: a device fell too far behind its room's frames; dropped\n";
    Drop();
    return;
  }
  queuedBytes_ += message->size();
  queue_.push_back(std::move(message));
  // Only one async_write may be in flight; while one runs, OnWrite starts the rest.
  if (!writing_) Write();
}

void DeviceSession::CloseWith(std::string_view reason) {
  if (closing_ || gone_) return;
  // The closing message is queued before closing_ is set, because Send ignores anything once
  // closing.
  Send(ClosingMessage(reason));
  closing_ = true;
  hello_.cancel();
  Gone();
  // With a write in flight, OnWrite calls Finish after the queue empties, so the closing message
  // goes out first.
  if (!writing_) Finish();
}

void DeviceSession::Drop() {
  // After CloseWith or an earlier Drop both flags are set, so this returns.
  if (gone_ && closing_) return;
  closing_ = true;
  hello_.cancel();
  Gone();
  beast::get_lowest_layer(ws_).close();
}

void DeviceSession::Read() {
  ws_.async_read(buffer_, [self = Self()](beast::error_code ec, size_t) { self->OnRead(ec); });
}

void DeviceSession::OnRead(beast::error_code ec) {
  if (ec) {
    // Too long a message, bytes that are no WebSocket, or gone.
    if (ec == websocket::error::message_too_big)
      std::cerr << "spinword: a device sent too much; dropped\n";
    Drop();
    return;
  }
  if (closing_) return;
  const std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  if (!Allowed()) {
    CloseWith("Too many messages: slow down.");
    return;
  }
  rooms_.Receive(*this, text);
  // Receive may close the device, so reading goes on only if it did not.
  if (!closing_) Read();
}

bool DeviceSession::Allowed() {
  const auto now = std::chrono::steady_clock::now();
  const double rate = options_.messagesPerSecond;
  // With rate 5, 0.2 tokens and 0.3 s since the last refill, tokens become 1.7: the message passes
  // and 0.7 remain; they never exceed 10.
  tokens_ =
      std::min(2 * rate, tokens_ + rate * std::chrono::duration<double>(now - lastRefill_).count());
  lastRefill_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

void DeviceSession::Write() {
  writing_ = true;
  ws_.async_write(asio::buffer(*queue_.front()),
                  [self = Self()](beast::error_code ec, size_t) { self->OnWrite(ec); });
}

void DeviceSession::OnWrite(beast::error_code ec) {
  writing_ = false;
  if (ec) {
    Drop();
    return;
  }
  // The message leaves the queue only after its write ends, since the buffer given to async_write
  // points into it.
  queuedBytes_ -= queue_.front()->size();
  queue_.pop_front();
  if (!queue_.empty())
    Write();
  else if (closing_)
    Finish();
}

void DeviceSession::Finish() {
  ws_.async_close(websocket::close_code::normal, [self = Self()](beast::error_code) {});
}

void DeviceSession::Gone() {
  // The flag makes removal and leaving happen once, whichever of CloseWith or Drop comes first.
  if (gone_) return;
  gone_ = true;
  sessions_.Remove(id);
  rooms_.Leave(*this);
}

}  // namespace spin
