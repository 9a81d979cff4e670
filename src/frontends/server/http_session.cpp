/*
 * Serves one HTTP connection: Read parses a request head, with a time limit, a size cap and no
 * body allowed. OnRead then either hands a WebSocket upgrade to the upgrade callback or answers a
 * GET or HEAD from the site's files in memory. Reply writes each response, then reads the next
 * request or shuts the sending side. When the server is full, refusal makes every plain request
 * get a 503 that closes the connection, and it is passed along with an upgrade.
 */
#include "frontends/server/http_session.h"

#include <boost/beast/websocket.hpp>
#include <chrono>

#include "frontends/server/request_target.h"

namespace spin {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A request's head must come within this, and be at most this large; a
// connection serves at most so many requests.
constexpr auto kHttpTimeout = std::chrono::seconds(10);
constexpr uint32_t kMaxHeaderBytes = 8 * 1024;
constexpr int kRequestsPerConnection = 100;

constexpr const char* kPlainText = "text/plain; charset=utf-8";

// Whether a page of the request's origin may play here: its own origin (the
// one its Host names, over http or, behind a proxy that ends TLS, https),
// and those --origin adds. Other programs (the window's --join) send none.
bool OriginAllowed(const WebSocketRequest& request, const ServeOptions& options) {
  const auto origin = request.find(http::field::origin);
  // A request with no Origin header is let through.
  if (origin == request.end()) return true;
  const std::string_view from = origin->value();
  const std::string_view host = request[http::field::host];
  // The Host value, port included, must match the origin exactly. With an empty Host, only the
  // listed origins can pass.
  if (!host.empty() &&
      (from == "http://" + std::string(host) || from == "https://" + std::string(host)))
    return true;
  for (const std::string& allowed : options.origins)
    if (from == allowed) return true;
  return false;
}

}  // namespace

HttpSession::HttpSession(tcp::socket socket, const Site& site, const ServeOptions& options,
                         std::shared_ptr<Ticket> ticket, const char* refusal,
                         UpgradeToDevice upgrade)
    : stream_(std::move(socket)),
      site_(site),
      options_(options),
      ticket_(std::move(ticket)),
      refusal_(refusal),
      upgrade_(std::move(upgrade)) {}

void HttpSession::Read() {
  // A new parser is made for each request, because a Beast parser takes only one message.
  parser_.emplace();
  parser_->header_limit(kMaxHeaderBytes);
  // A body limit of 0 makes any request with a body fail, which leads to the 400 below.
  parser_->body_limit(0);
  stream_.expires_after(kHttpTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
}

void HttpSession::OnRead(beast::error_code ec) {
  if (ec) {
    // A head too large, a body, or bytes that are no request: said and closed.
    if (ec != http::error::end_of_stream && ec != beast::error::timeout &&
        ec != asio::error::operation_aborted && ec != asio::error::connection_reset)
      Reply(http::status::bad_request, kPlainText, "Bad request\n", false);
    else
      Shut();
    return;
  }
  WebSocketRequest request = parser_->release();
  if (beast::websocket::is_upgrade(request)) {
    Upgrade(std::move(request));
    return;
  }
  // served_ is incremented before the compare: requests 1 to 99 may keep the connection open, and
  // the 100th response closes it. Upgrades are not counted.
  keepAlive_ = request.keep_alive() && ++served_ < kRequestsPerConnection;
  if (refusal_) {
    Reply(http::status::service_unavailable, kPlainText, refusal_, false);
    return;
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    Reply(http::status::method_not_allowed, kPlainText, "Not allowed\n", keepAlive_);
    return;
  }
  const Site::File* file = site_.Find(PathOfTarget(request.target()));
  if (!file) {
    Reply(http::status::not_found, kPlainText, "Not found\n", keepAlive_);
    return;
  }
  // For HEAD the body is empty, but Content-Length is still the file's size, passed through
  // length.
  Reply(http::status::ok, file->type, request.method() == http::verb::head ? "" : file->body,
        keepAlive_, file->body.size());
}

void HttpSession::Upgrade(WebSocketRequest request) {
  std::optional<std::string> room = RoomOfTarget(request.target());
  // Refused before it is a WebSocket: a plain answer.
  if (!room) {
    Reply(http::status::bad_request, kPlainText, "No room is named.\n", false);
    return;
  }
  if (!OriginAllowed(request, options_)) {
    Reply(http::status::forbidden, kPlainText, "This page's origin may not play here.\n", false);
    return;
  }
  // The stream and ticket move to the callback; no more reads start on this session, which ends
  // when its last handler releases it.
  upgrade_(std::move(stream_), std::move(request), std::move(ticket_), std::move(*room), refusal_);
}

void HttpSession::Reply(http::status status, std::string_view type, std::string_view body,
                        bool keepAlive, std::optional<size_t> length) {
  // span_body points at the caller's bytes without copying them, so body must outlive the write;
  // the response itself is kept alive by the shared pointer in the handler. 11 is HTTP/1.1.
  auto response = std::make_shared<http::response<http::span_body<const char>>>(
      status, 11, http::span_body<const char>::value_type(body.data(), body.size()));
  response->set(http::field::server, "SPINWORD");
  response->set(http::field::content_type, type);
  response->set(http::field::cache_control, "no-cache");
  response->set("X-Content-Type-Options", "nosniff");
  response->keep_alive(keepAlive);
  response->content_length(length.value_or(body.size()));
  http::async_write(stream_, *response,
                    [self = shared_from_this(), response, keepAlive](beast::error_code ec, size_t) {
                      if (ec || !keepAlive)
                        self->Shut();
                      else
                        self->Read();
                    });
}

void HttpSession::Shut() {
  beast::error_code ignored;
  // Only the sending side is shut, so the peer sees the end of the stream.
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace spin
