// A device of a room for the tests: a WebSocket client that keeps the screen
// the server's frames make and what the server said to it.
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/screen_text.h"
#include "recording/key_script.h"
#include "recording/recording.h"
#include "remote/wire.h"

namespace spin::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class RoomDevice {
 public:
  // Connects to /ws?room=CODE; `origin` as a page would send it. A device
  // made to fall behind (a phone in a tunnel) takes a small receive buffer
  // and then is never read.
  bool Connect(int port, const std::string& code, const std::string& origin = {},
               std::optional<int> receiveBuffer = std::nullopt) {
    beast::error_code ec;
    bool done = false;
    if (receiveBuffer) {
      tcp::socket& socket = ws_.next_layer().socket();
      socket.open(tcp::v4(), ec);
      if (!ec) socket.set_option(asio::socket_base::receive_buffer_size(*receiveBuffer), ec);
      if (ec) return false;
    }
    ws_.next_layer().async_connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
        [&](beast::error_code e) { Done(done, ec, e); });
    if (!RunUntil([&] { return done; }, 5) || ec) return false;
    if (!origin.empty())
      ws_.set_option(websocket::stream_base::decorator(
          [origin](websocket::request_type& r) { r.set(http::field::origin, origin); }));
    done = false;
    ws_.async_handshake(answer_, "127.0.0.1:" + std::to_string(port), "/ws?room=" + code,
                        [&](beast::error_code e) { Done(done, ec, e); });
    if (!RunUntil([&] { return done; }, 5) || ec) return false;
    Read();
    return true;
  }
  // The handshake's answer, for one that was refused.
  unsigned HandshakeStatus() const { return answer_.result_int(); }

  bool Send(const std::string& text) {
    if (closed) return false;
    beast::error_code ec;
    bool done = false;
    ws_.text(true);
    ws_.async_write(asio::buffer(text), [&](beast::error_code e, size_t) { Done(done, ec, e); });
    return RunUntil([&] { return done; }, 5) && !ec;
  }
  bool Open() { return Send(OpenMessage()); }
  bool Join(const std::string& token = {}) { return Send(JoinMessage(token)); }
  // Each key of a key script, one message each.
  bool Type(const std::string& keys) {
    for (const ScriptItem& item : ScriptItems(std::get<KeyScript>(ParseKeyScript(keys))))
      if (!Send(KeyMessage(KeyToken(item.key)))) return false;
    return true;
  }

  // Takes messages until `done` holds, for at most `seconds`.
  bool Until(const std::function<bool()>& done, double seconds = 10) {
    bool held = false;
    RunUntil([&] { return (held = done()) || closed; }, seconds);
    return held;
  }
  // Takes what has come, without waiting.
  void Poll() {
    ioc_.restart();
    ioc_.poll();
  }
  bool Shows(const std::string& text, double seconds = 10) {
    return Until([&] { return ScreenText(screen).find(text) != std::string::npos; }, seconds);
  }
  // A notice that holds `text` comes (or came since the last one looked for).
  bool Heard(const std::string& text, double seconds = 10) {
    return Until([&] { return Said(text); }, seconds);
  }
  bool Said(const std::string& text) {
    for (size_t i = noticesSeen; i < notices.size(); ++i)
      if (notices[i].find(text) != std::string::npos) {
        noticesSeen = i + 1;
        return true;
      }
    return false;
  }
  void Close() {
    bool done = false;
    beast::error_code ec;
    ws_.async_close(websocket::close_code::normal, [&](beast::error_code e) { Done(done, ec, e); });
    RunUntil([&] { return done; }, 5);
  }
  // Gone at once, as a phone that loses its network.
  void Vanish() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
    RunUntil([&] { return closed; }, 5);
  }
  websocket::stream<beast::tcp_stream>& Socket() { return ws_; }

  Screen screen;
  int seat = -1;
  std::string token;
  int acting = 0;     // the seat that may act, as the server last said
  std::string phase;  // and the program's phase
  std::vector<std::string> notices;
  size_t noticesSeen = 0;
  std::string closing;  // the reason the server gave
  int frames = 0, keyframes = 0;
  size_t bytes = 0;  // of every message taken
  bool closed = false;
  bool malformed = false;

 private:
  void Done(bool& done, beast::error_code& ec, beast::error_code e) {
    done = true;
    ec = e;
    ioc_.stop();
  }
  // The network's work until `done`, or `seconds` pass.
  template <typename Done>
  bool RunUntil(Done&& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return false;
      ioc_.restart();
      ioc_.run_for(end - now);
    }
    return true;
  }
  // One read always waits, from the connection to its end.
  void Read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
      if (ec) {
        closed = true;
      } else {
        Take(beast::buffers_to_string(buffer_.data()));
        buffer_.consume(buffer_.size());
        Read();
      }
      ioc_.stop();
    });
  }
  void Take(const std::string& message) {
    bytes += message.size();
    std::optional<ServerMessage> m = ReadServerMessage(message);
    if (!m) {
      malformed = true;
      return;
    }
    switch (m->kind) {
      case ServerMessage::Frame: {
        ScreenMode mode = screen.mode;
        if (!CheckFrame(m->frame, mode)) {
          malformed = true;
          return;
        }
        if (!m->frame.empty() && m->frame[0] == 'M') ++keyframes;
        ++frames;
        ApplyFrame(m->frame, screen);
        break;
      }
      case ServerMessage::Welcome:
        seat = m->seat;
        token = m->text;
        break;
      case ServerMessage::Status:
        acting = m->seat;
        phase = m->text;
        break;
      case ServerMessage::Notice: notices.push_back(m->text); break;
      case ServerMessage::Closing: closing = m->text; break;
    }
  }

  asio::io_context ioc_;
  websocket::stream<beast::tcp_stream> ws_{ioc_};
  websocket::response_type answer_;
  beast::flat_buffer buffer_;
};

}  // namespace spin::testing
