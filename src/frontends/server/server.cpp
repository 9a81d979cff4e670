#include "frontends/server/server.h"

#include <pthread.h>

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <iostream>
#include <unordered_map>
#include <variant>
#include <vector>

#include "frontends/server/room_host.h"
#include "loop/main_loop.h"
#include "program/program.h"
#include "recording/key_script.h"
#include "recording/recording.h"
#include "remote/wire.h"

namespace spin {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A request's head must come within this, and be at most this large; a
// connection serves at most so many requests.
constexpr auto kHttpTimeout = std::chrono::seconds(10);
constexpr uint32_t kMaxHeaderBytes = 8 * 1024;
constexpr int kRequestsPerConnection = 100;
// A WebSocket's handshake, and its first message (open or join).
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
constexpr auto kHelloTimeout = std::chrono::seconds(10);
// A device that answers no ping for this long is gone.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
// A device that falls this far behind the frames sent to it is dropped: a
// slow or stalled one must not hold the room's memory.
constexpr size_t kMaxQueuedBytes = 4 << 20;
// Connections taken beyond the limits only to tell the page why it is
// turned away; beyond these it is closed at once.
constexpr int kGraceConnections = 64;

// A room's thread: the program's stack is small (its deepest calls are a few
// frames of a line input). The sanitizers' builds need more.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kRoomStackBytes = 8 << 20;
#else
constexpr size_t kRoomStackBytes = 512 << 10;
#endif

constexpr const char* kServerFull = "The server is full: try again later.";
constexpr const char* kTooManyFromYou = "Too many connections come from your address.";

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// Starts `body` on a thread with a small stack.
bool StartThread(pthread_t& thread, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kRoomStackBytes);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const int error = pthread_create(
      &thread, &attributes,
      [](void* arg) -> void* {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
        (*run)();
        return nullptr;
      },
      owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return false;
  owned.release();  // the thread owns it now
  return true;
}

// The room code of a WebSocket's address, /ws?room=CODE.
std::optional<std::string> RoomOfTarget(std::string_view target) {
  const size_t query = target.find('?');
  if (target.substr(0, query) != "/ws" || query == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (pair.starts_with("room=") && IsRoomCode(pair.substr(5))) return std::string(pair.substr(5));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return std::nullopt;
}

// Counts of the open connections, shared with each connection's ticket.
struct Counters {
  std::atomic<int> connections{0};
  std::unordered_map<std::string, int> perAddress;  // the network's thread only
};

// One open connection, counted while it lives.
class Ticket {
 public:
  Ticket(std::shared_ptr<Counters> counters, std::string address)
      : counters_(std::move(counters)), address_(std::move(address)) {
    ++counters_->connections;
    ++counters_->perAddress[address_];
  }
  ~Ticket() {
    --counters_->connections;
    if (--counters_->perAddress[address_] == 0) counters_->perAddress.erase(address_);
  }
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  int FromAddress() const { return counters_->perAddress[address_]; }
  int InAll() const { return counters_->connections; }

 private:
  std::shared_ptr<Counters> counters_;
  std::string address_;
};

}  // namespace

class WsSession;

// A room as the network sees it: its seats and the devices in them, its
// watchers, and the program's host, whose thread runs the game.
struct Room {
  Room(asio::io_context& ioc, std::string code, uint64_t serial)
      : code(std::move(code)), serial(serial), emptyTimer(ioc) {}
  struct Seat {
    std::string token;  // empty: the seat is free
    std::weak_ptr<WsSession> session;
    std::unique_ptr<asio::steady_timer> hold;  // while its device is away
  };
  std::string code;
  uint64_t serial;
  std::array<Seat, kSeats + 1> seats;
  std::vector<std::weak_ptr<WsSession>> watchers;
  asio::steady_timer emptyTimer;
  std::unique_ptr<RoomHost> host;
  pthread_t thread{};
  bool threadStarted = false;
  bool closing = false;
};

struct RoomServer::Impl {
  Impl(const ServeOptions& options, Site site, std::filesystem::path dataDir)
      : options(options), site(std::move(site)), dataDir(std::move(dataDir)), acceptor(ioc) {}
  ~Impl();

  void Accept();
  void Upgrade(beast::tcp_stream stream, http::request<http::empty_body> request,
               std::shared_ptr<Ticket> ticket, const char* refusal);
  bool OriginAllowed(const http::request<http::empty_body>& request) const;

  // The devices' messages.
  void OnMessage(WsSession& session, const ClientMessage& message);
  void Open(WsSession& session);
  void Join(WsSession& session, const std::string& token);
  void Leave(WsSession& session);
  void SeatDevice(Room& room, int seat, WsSession& session, std::string token);
  void UpdatePresent(Room& room);
  bool AnyoneIn(Room& room);
  void CloseRoom(const std::shared_ptr<Room>& room);
  void RoomEnded(uint64_t serial);
  void RoomMain(Room& room);
  // From a room's thread.
  void Deliver(const std::weak_ptr<Room>& room, uint64_t connection, std::string message);
  void DoStop();

  ServeOptions options;
  Site site;
  std::filesystem::path dataDir;
  asio::io_context ioc;
  tcp::acceptor acceptor;
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
  std::unordered_map<std::string, std::shared_ptr<Room>> rooms;  // by code
  std::vector<std::shared_ptr<Room>> ending;                     // closed, their threads finishing
  std::unordered_map<uint64_t, std::weak_ptr<WsSession>> sessions;
  uint64_t nextSession = 1;
  uint64_t nextRoom = 1;
  bool stopped = false;
  std::atomic<int> roomCount{0};
};

namespace {

// An HTTP connection: the site's files, or the upgrade to a WebSocket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, RoomServer::Impl& server, std::shared_ptr<Ticket> ticket,
              const char* refusal)
      : stream_(std::move(socket)),
        server_(server),
        ticket_(std::move(ticket)),
        refusal_(refusal) {}

  void Read() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(0);
    stream_.expires_after(kHttpTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec) {
      // A head too large, a body, or bytes that are no request: said and closed.
      if (ec != http::error::end_of_stream && ec != beast::error::timeout &&
          ec != asio::error::operation_aborted && ec != asio::error::connection_reset)
        Reply(http::status::bad_request, "text/plain; charset=utf-8", "Bad request\n", false);
      else
        Shut();
      return;
    }
    http::request<http::empty_body> request = parser_->release();
    if (websocket::is_upgrade(request)) {
      server_.Upgrade(std::move(stream_), std::move(request), std::move(ticket_), refusal_);
      return;
    }
    keepAlive_ = request.keep_alive() && ++served_ < kRequestsPerConnection;
    if (refusal_) {
      Reply(http::status::service_unavailable, "text/plain; charset=utf-8", refusal_, false);
      return;
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      Reply(http::status::method_not_allowed, "text/plain; charset=utf-8", "Not allowed\n",
            keepAlive_);
      return;
    }
    const std::string_view target = request.target();
    const Site::File* file = server_.site.Find(target.substr(0, target.find('?')));
    if (!file) {
      Reply(http::status::not_found, "text/plain; charset=utf-8", "Not found\n", keepAlive_);
      return;
    }
    Reply(http::status::ok, file->type, request.method() == http::verb::head ? "" : file->body,
          keepAlive_, file->body.size());
  }

  void Reply(http::status status, std::string_view type, std::string_view body, bool keepAlive,
             std::optional<size_t> length = std::nullopt) {
    auto response = std::make_shared<http::response<http::span_body<const char>>>(
        status, 11, http::span_body<const char>::value_type(body.data(), body.size()));
    response->set(http::field::server, "SPINWORD");
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-cache");
    response->set("X-Content-Type-Options", "nosniff");
    response->keep_alive(keepAlive);
    response->content_length(length.value_or(body.size()));
    http::async_write(
        stream_, *response,
        [self = shared_from_this(), response, keepAlive](beast::error_code ec, size_t) {
          if (ec || !keepAlive)
            self->Shut();
          else
            self->Read();
        });
  }

  void Shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  RoomServer::Impl& server_;
  std::shared_ptr<Ticket> ticket_;
  const char* refusal_;  // the server is full: said, and nothing more
  int served_ = 0;
  bool keepAlive_ = false;
};

}  // namespace

// A device's WebSocket: its messages in, the room's frames out through a
// bounded queue.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream stream, RoomServer::Impl& server, std::shared_ptr<Ticket> ticket,
            std::string room, uint64_t id)
      : room(std::move(room)),
        id(id),
        ws_(std::move(stream)),
        server_(server),
        ticket_(std::move(ticket)),
        hello_(server.ioc),
        lastRefill_(std::chrono::steady_clock::now()),
        tokens_(2 * server.options.messagesPerSecond) {}

  void Start(http::request<http::empty_body> request, const char* refusal) {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHandshakeTimeout;
    timeouts.idle_timeout = kIdleTimeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& r) { r.set(http::field::server, "SPINWORD"); }));
    ws_.read_message_max(kMaxClientMessageBytes);
    ws_.binary(true);
    ws_.async_accept(request, [self = shared_from_this(), refusal](beast::error_code ec) {
      if (ec) return;
      if (refusal) {
        self->CloseWith(refusal);
        return;
      }
      self->hello_.expires_after(kHelloTimeout);
      self->hello_.async_wait([weak = std::weak_ptr<WsSession>(self)](beast::error_code ec) {
        if (auto s = weak.lock(); s && !ec && s->seat < 0)
          s->CloseWith("Nothing was asked of the room.");
      });
      self->Read();
    });
  }

  // Queues a message for the device; a device too far behind is dropped.
  void Send(std::shared_ptr<const std::string> message) {
    if (closing_ || gone_) return;
    if (queuedBytes_ + message->size() > kMaxQueuedBytes) {
      std::cerr << "spinword: a device fell too far behind its room's frames; dropped\n";
      Drop();
      return;
    }
    queuedBytes_ += message->size();
    queue_.push_back(std::move(message));
    if (!writing_) Write();
  }
  void Send(std::string message) { Send(std::make_shared<const std::string>(std::move(message))); }

  // Says why, then closes.
  void CloseWith(std::string_view reason) {
    if (closing_ || gone_) return;
    Send(ClosingMessage(reason));
    closing_ = true;
    hello_.cancel();
    Gone();
    if (!writing_) Finish();
  }

  // Closes at once: a device that breaks the rules or cannot keep up.
  void Drop() {
    if (gone_ && closing_) return;
    closing_ = true;
    hello_.cancel();
    Gone();
    beast::get_lowest_layer(ws_).close();
  }

  const std::string room;
  const uint64_t id;
  int seat = -1;        // -1 before open or join, 0 watching, 1-3 a seat
  bool synced = false;  // has had its keyframe: frames go to it

 private:
  void Read() {
    ws_.async_read(buffer_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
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
    const std::optional<ClientMessage> message = ReadClientMessage(text);
    if (!message) {
      CloseWith("That message is none of SPINWORD's.");
      return;
    }
    server_.OnMessage(*this, *message);
    if (!closing_) Read();
  }

  // A bucket of messages, filled at the rate, up to twice as many.
  bool Allowed() {
    const auto now = std::chrono::steady_clock::now();
    const double rate = server_.options.messagesPerSecond;
    tokens_ = std::min(2 * rate,
                       tokens_ + rate * std::chrono::duration<double>(now - lastRefill_).count());
    lastRefill_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

  void Write() {
    writing_ = true;
    ws_.async_write(
        asio::buffer(*queue_.front()),
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWrite(ec); });
  }

  void OnWrite(beast::error_code ec) {
    writing_ = false;
    if (ec) {
      Drop();
      return;
    }
    queuedBytes_ -= queue_.front()->size();
    queue_.pop_front();
    if (!queue_.empty())
      Write();
    else if (closing_)
      Finish();
  }

  void Finish() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) {});
  }

  // Leaves its room, once.
  void Gone() {
    if (gone_) return;
    gone_ = true;
    server_.Leave(*this);
  }

  websocket::stream<beast::tcp_stream> ws_;
  RoomServer::Impl& server_;
  std::shared_ptr<Ticket> ticket_;
  asio::steady_timer hello_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;
  bool gone_ = false;
  std::chrono::steady_clock::time_point lastRefill_;
  double tokens_;
};

std::optional<PhysicalKey> KeyFromToken(std::string_view token) {
  KeyScriptReader reader(token);
  ScriptItem item, more;
  ScriptError error;
  if (reader.Next(item, error) != KeyScriptReader::Item || item.kind != ScriptItem::Key ||
      item.wait || item.at)
    return std::nullopt;
  if (reader.Next(more, error) != KeyScriptReader::End || reader.TrailingWait())
    return std::nullopt;
  return item.key;
}

// --- The server ---

RoomServer::Impl::~Impl() { DoStop(); }

void RoomServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec != asio::error::operation_aborted && acceptor.is_open()) Accept();
      return;
    }
    beast::error_code ignored;
    const tcp::endpoint peer = socket.remote_endpoint(ignored);
    auto ticket = std::make_shared<Ticket>(counters, peer.address().to_string());
    const char* refusal = nullptr;
    if (ticket->InAll() > options.maxConnections) refusal = kServerFull;
    if (ticket->FromAddress() > options.maxPerAddress) refusal = kTooManyFromYou;
    const bool far = ticket->InAll() > options.maxConnections + kGraceConnections ||
                     ticket->FromAddress() > options.maxPerAddress + kGraceConnections;
    if (!far)
      std::make_shared<HttpSession>(std::move(socket), *this, std::move(ticket), refusal)->Read();
    Accept();
  });
}

bool RoomServer::Impl::OriginAllowed(const http::request<http::empty_body>& request) const {
  // Pages send their origin; other programs (the window's --join) need not.
  const auto origin = request.find(http::field::origin);
  if (origin == request.end()) return true;
  const std::string_view from = origin->value();
  const std::string_view host = request[http::field::host];
  if (!host.empty() &&
      (from == "http://" + std::string(host) || from == "https://" + std::string(host)))
    return true;
  for (const std::string& allowed : options.origins)
    if (from == allowed) return true;
  return false;
}

void RoomServer::Impl::Upgrade(beast::tcp_stream stream, http::request<http::empty_body> request,
                               std::shared_ptr<Ticket> ticket, const char* refusal) {
  const std::optional<std::string> room = RoomOfTarget(request.target());
  if (!room || !OriginAllowed(request)) {
    // Refused before it is a WebSocket: a plain answer.
    auto answer = std::make_shared<http::response<http::string_body>>(
        room ? http::status::forbidden : http::status::bad_request, 11,
        room ? "This page's origin may not play here.\n" : "No room is named.\n");
    answer->set(http::field::content_type, "text/plain; charset=utf-8");
    answer->keep_alive(false);
    answer->prepare_payload();
    auto owned = std::make_shared<beast::tcp_stream>(std::move(stream));
    http::async_write(*owned, *answer, [owned, answer, ticket](beast::error_code, size_t) {
      beast::error_code ignored;
      owned->socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
    return;
  }
  const uint64_t id = nextSession++;
  auto session =
      std::make_shared<WsSession>(std::move(stream), *this, std::move(ticket), *room, id);
  sessions[id] = session;
  session->Start(std::move(request), stopped ? "The server is stopping." : refusal);
}

void RoomServer::Impl::OnMessage(WsSession& session, const ClientMessage& message) {
  if (session.seat < 0) {
    if (message.kind == ClientMessage::Open)
      Open(session);
    else if (message.kind == ClientMessage::Join)
      Join(session, message.token);
    else
      session.CloseWith("A device first opens or joins its room.");
    return;
  }
  if (message.kind != ClientMessage::Key) {
    session.CloseWith("This device is in its room already.");
    return;
  }
  const std::optional<PhysicalKey> key = KeyFromToken(message.token);
  if (!key) {
    session.CloseWith("That is no key of the keyboard's.");
    return;
  }
  const auto it = rooms.find(session.room);
  if (it == rooms.end()) return;
  it->second->host->PushKey(session.seat, session.id, *key);
}

void RoomServer::Impl::SeatDevice(Room& room, int seat, WsSession& session, std::string token) {
  session.seat = seat;
  if (seat > 0) {
    room.seats[seat].token = token;
    room.seats[seat].session = session.weak_from_this();
    room.seats[seat].hold.reset();
  } else {
    room.watchers.push_back(session.weak_from_this());
  }
  session.Send(WelcomeMessage(seat, seat > 0 ? token : ""));
  UpdatePresent(room);
  room.host->RequestKeyframe(session.id);
}

void RoomServer::Impl::Open(WsSession& session) {
  if (rooms.count(session.room)) {
    session.CloseWith("A room of that code is open already: open another.");
    return;
  }
  if (static_cast<int>(rooms.size()) >= options.maxRooms) {
    session.CloseWith(kServerFull);
    return;
  }
  auto room = std::make_shared<Room>(ioc, session.room, nextRoom++);
  std::weak_ptr<Room> weak = room;
  room->host = std::make_unique<RoomHost>([this, weak](uint64_t connection, std::string message) {
    Deliver(weak, connection, std::move(message));
  });
  Room* r = room.get();
  if (!StartThread(room->thread, [this, r] { RoomMain(*r); })) {
    session.CloseWith(kServerFull);
    return;
  }
  room->threadStarted = true;
  rooms[session.room] = room;
  roomCount = static_cast<int>(rooms.size());
  SeatDevice(*room, 1, session, RandomName(kSeatTokenLength));
}

void RoomServer::Impl::Join(WsSession& session, const std::string& token) {
  const auto it = rooms.find(session.room);
  if (it == rooms.end()) {
    session.CloseWith("There is no such room: it may have ended.");
    return;
  }
  Room& room = *it->second;
  room.emptyTimer.cancel();
  // The same device back: its seat, from any page of it that had it before.
  for (int seat = 1; seat <= kSeats && !token.empty(); ++seat) {
    if (room.seats[seat].token != token) continue;
    if (auto before = room.seats[seat].session.lock(); before && before.get() != &session) {
      before->seat = -1;  // its leaving frees nothing
      before->CloseWith("This seat was taken back by another page of this device.");
    }
    SeatDevice(room, seat, session, token);
    return;
  }
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (!room.seats[seat].token.empty()) continue;
    SeatDevice(room, seat, session, RandomName(kSeatTokenLength));
    return;
  }
  std::erase_if(room.watchers, [](const std::weak_ptr<WsSession>& w) { return w.expired(); });
  if (static_cast<int>(room.watchers.size()) >= options.maxWatchers) {
    session.CloseWith("This room is full.");
    return;
  }
  SeatDevice(room, 0, session, {});
}

void RoomServer::Impl::UpdatePresent(Room& room) {
  SeatsPresent present{};
  for (int seat = 1; seat <= kSeats; ++seat) present[seat] = !room.seats[seat].session.expired();
  room.host->SetSeatsPresent(present);
}

bool RoomServer::Impl::AnyoneIn(Room& room) {
  for (int seat = 1; seat <= kSeats; ++seat)
    if (!room.seats[seat].session.expired()) return true;
  std::erase_if(room.watchers, [](const std::weak_ptr<WsSession>& w) { return w.expired(); });
  return !room.watchers.empty();
}

void RoomServer::Impl::Leave(WsSession& session) {
  sessions.erase(session.id);
  const auto it = rooms.find(session.room);
  const int seat = session.seat;
  session.seat = -1;
  if (it == rooms.end() || seat < 0) return;
  std::shared_ptr<Room> room = it->second;
  if (seat > 0 && room->seats[seat].session.lock().get() == &session) {
    Room::Seat& held = room->seats[seat];
    held.session.reset();
    // The seat waits for its device; then it goes to a device that watches.
    held.hold = std::make_unique<asio::steady_timer>(ioc);
    held.hold->expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.seatMinutes * 60)));
    std::weak_ptr<Room> weak = room;
    held.hold->async_wait([this, weak, seat](beast::error_code ec) {
      auto r = weak.lock();
      if (ec || !r || r->closing || !r->seats[seat].session.expired()) return;
      r->seats[seat].token.clear();
      std::erase_if(r->watchers, [](const std::weak_ptr<WsSession>& w) { return w.expired(); });
      if (r->watchers.empty()) return;
      auto watcher = r->watchers.front().lock();
      r->watchers.erase(r->watchers.begin());
      SeatDevice(*r, seat, *watcher, RandomName(kSeatTokenLength));
      watcher->Send(NoticeMessage("Player " + std::to_string(seat) +
                                  "'s seat was left empty: it is yours now."));
    });
  } else if (seat == 0) {
    std::erase_if(room->watchers, [&](const std::weak_ptr<WsSession>& w) {
      auto s = w.lock();
      return !s || s.get() == &session;
    });
  }
  UpdatePresent(*room);
  if (AnyoneIn(*room)) return;
  room->emptyTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.emptyMinutes * 60)));
  std::weak_ptr<Room> weak = room;
  room->emptyTimer.async_wait([this, weak](beast::error_code ec) {
    auto r = weak.lock();
    if (!ec && r && !AnyoneIn(*r)) CloseRoom(r);
  });
}

void RoomServer::Impl::CloseRoom(const std::shared_ptr<Room>& room) {
  if (room->closing) return;
  room->closing = true;
  rooms.erase(room->code);
  roomCount = static_cast<int>(rooms.size());
  ending.push_back(room);
  room->host->Close();
}

void RoomServer::Impl::RoomEnded(uint64_t serial) {
  for (auto it = ending.begin(); it != ending.end(); ++it) {
    if ((*it)->serial != serial) continue;
    pthread_join((*it)->thread, nullptr);
    ending.erase(it);
    return;
  }
  // A room whose program failed by itself: its devices are told.
  for (auto it = rooms.begin(); it != rooms.end(); ++it) {
    std::shared_ptr<Room> room = it->second;
    if (room->serial != serial) continue;
    room->closing = true;
    rooms.erase(it);
    roomCount = static_cast<int>(rooms.size());
    pthread_join(room->thread, nullptr);
    for (int seat = 1; seat <= kSeats; ++seat)
      if (auto s = room->seats[seat].session.lock()) s->CloseWith("The room has ended.");
    for (const auto& w : room->watchers)
      if (auto s = w.lock()) s->CloseWith("The room has ended.");
    return;
  }
}

void RoomServer::Impl::Deliver(const std::weak_ptr<Room>& weak, uint64_t connection,
                               std::string message) {
  auto shared = std::make_shared<const std::string>(std::move(message));
  asio::post(ioc, [this, weak, connection, shared] {
    auto room = weak.lock();
    if (!room) return;
    if (connection != 0) {
      const auto it = sessions.find(connection);
      auto session = it == sessions.end() ? nullptr : it->second.lock();
      if (!session) return;
      // A keyframe: the frames after it go to this device too.
      if (!shared->empty() && (*shared)[0] == ServerMessage::Frame) session->synced = true;
      session->Send(shared);
      return;
    }
    for (int seat = 1; seat <= kSeats; ++seat)
      if (auto s = room->seats[seat].session.lock(); s && s->synced) s->Send(shared);
    for (const auto& w : room->watchers)
      if (auto s = w.lock(); s && s->synced) s->Send(shared);
  });
}

void RoomServer::Impl::RoomMain(Room& room) {
  // One game after another until the room closes, each recorded when asked,
  // under a name that does not give the room's code away.
  try {
    for (int game = 1;; ++game) {
      RoomHost& host = *room.host;
      host.StartGame();
      std::unique_ptr<Recorder> recorder;
      if (options.recordRooms) {
        const std::string stem =
            UtcStamp() + "-room" + std::to_string(room.serial) + "-game" + std::to_string(game);
        std::filesystem::path file = *options.recordRooms / (stem + ".txt");
        std::error_code ec;
        for (int n = 2; std::filesystem::exists(file, ec); ++n)
          file = *options.recordRooms / (stem + "-" + std::to_string(n) + ".txt");
        std::string error;
        recorder = Recorder::Create(host, file, dataDir, &error);
        if (!recorder) std::cerr << "spinword: --record-rooms: " << error << "\n";
      }
      Program program(recorder ? static_cast<Host&>(*recorder) : host, dataDir);
      host.Watch(&program);
      spin::Run(program);
      if (recorder) recorder->Finish(program.machine.screen);
      if (!host.AwaitNewGame(program.machine)) break;
    }
  } catch (const std::exception& e) {
    std::cerr << "spinword: room " << room.serial << " stopped: " << e.what() << "\n";
  }
  const uint64_t serial = room.serial;
  asio::post(ioc, [this, serial] { RoomEnded(serial); });
}

void RoomServer::Impl::DoStop() {
  if (stopped) return;
  stopped = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  for (auto& [code, room] : rooms) {
    room->closing = true;
    room->host->Close();
    ending.push_back(room);
  }
  rooms.clear();
  roomCount = 0;
  for (auto& room : ending)
    if (room->threadStarted) pthread_join(room->thread, nullptr);
  ending.clear();
  std::vector<std::shared_ptr<WsSession>> open;
  for (auto& [id, weak] : sessions)
    if (auto s = weak.lock()) open.push_back(std::move(s));
  for (auto& s : open) s->Drop();  // each leaves the list of sessions
}

// --- RoomServer ---

RoomServer::RoomServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RoomServer::~RoomServer() = default;

std::unique_ptr<RoomServer> RoomServer::Start(const ServeOptions& options, Site site,
                                              std::filesystem::path dataDir, std::string* error) {
  auto impl = std::make_unique<Impl>(options, std::move(site), std::move(dataDir));
  beast::error_code ec;
  const asio::ip::address address = asio::ip::make_address(options.bind, ec);
  if (ec) {
    *error = "--bind: " + options.bind + " is no address";
    return nullptr;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  impl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + options.bind + " port " + std::to_string(options.port) + ": " +
             ec.message();
    return nullptr;
  }
  impl->Accept();
  return std::unique_ptr<RoomServer>(new RoomServer(std::move(impl)));
}

int RoomServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

void RoomServer::Run(bool signals) {
  std::optional<asio::signal_set> set;
  if (signals) {
    set.emplace(impl_->ioc, SIGINT, SIGTERM);
    set->async_wait([this](beast::error_code ec, int) {
      if (!ec) Stop();
    });
  }
  impl_->ioc.run();
}

void RoomServer::Stop() {
  asio::post(impl_->ioc, [impl = impl_.get()] {
    impl->DoStop();
    impl->ioc.stop();
  });
}

int RoomServer::Rooms() const { return impl_->roomCount; }
int RoomServer::Connections() const { return impl_->counters->connections; }

int Serve(const ServeOptions& options, const std::filesystem::path& dataDir) {
  std::optional<std::filesystem::path> siteDir = options.site ? options.site : DefaultSite();
  if (!siteDir) {
    std::cerr << "spinword: --serve: the page's site is not built; build it with ./web.sh, "
                 "or name its folder with --site DIR\n";
    return 2;
  }
  std::variant<Site, std::string> site = Site::Load(*siteDir);
  if (auto* e = std::get_if<std::string>(&site)) {
    std::cerr << "spinword: --site: " << *e << "\n";
    return 2;
  }
  if (options.recordRooms && !std::filesystem::is_directory(*options.recordRooms)) {
    std::cerr << "spinword: --record-rooms: " << options.recordRooms->string()
              << " is not a directory\n";
    return 2;
  }
  std::string error;
  std::unique_ptr<RoomServer> server =
      RoomServer::Start(options, std::move(std::get<Site>(site)), dataDir, &error);
  if (!server) {
    std::cerr << "spinword: --serve: " << error << "\n";
    return 1;
  }
  std::cerr << "spinword: serving the page and its rooms on http://"
            << (options.bind == "0.0.0.0" ? "localhost" : options.bind) << ":" << server->Port()
            << "/ (Ctrl+C ends it)\n";
  server->Run(true);
  return 0;
}

}  // namespace spin
