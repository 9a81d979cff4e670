// An HTTP connection: the site's files, served from memory, or the upgrade
// to a room's WebSocket, taken once its target names a room and its page's
// origin may play here. A request's head must come in time and be small; a
// response has time enough for a slow phone; a connection serves at most so
// many requests.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/server/client_count.h"
#include "frontends/server/serve_options.h"
#include "frontends/server/site.h"

namespace spin {

using WebSocketRequest = boost::beast::http::request<boost::beast::http::empty_body>;

// Where an upgrade to a room's WebSocket goes, with the room's code and,
// when the server is full, what the device is told before it is closed.
using UpgradeToDevice =
    std::function<void(boost::beast::tcp_stream stream, WebSocketRequest request,
                       std::shared_ptr<Ticket> ticket, std::string room, const char* refusal)>;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // `refusal`: the server is full; that is said, and nothing more.
  HttpSession(boost::asio::ip::tcp::socket socket, const Site& site, const ServeOptions& options,
              std::shared_ptr<Ticket> ticket, const char* refusal, UpgradeToDevice upgrade);
  // Reads the next request.
  void Read();

 private:
  void OnRead(boost::beast::error_code ec);
  void Upgrade(WebSocketRequest request);
  void Reply(boost::beast::http::status status, std::string_view type, std::string_view body,
             bool keepAlive, std::optional<size_t> length = std::nullopt);
  void Shut();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
  const Site& site_;
  const ServeOptions& options_;
  std::shared_ptr<Ticket> ticket_;
  const char* refusal_;
  UpgradeToDevice upgrade_;
  int served_ = 0;
  bool keepAlive_ = false;
};

}  // namespace spin
