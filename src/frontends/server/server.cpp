/*
 * Runs the network side of --serve on one Asio io_context. Accept takes each TCP connection,
 * weighs it against the connection limits through a Ticket, and hands it to an HttpSession; that
 * session's WebSocket upgrade comes back to Upgrade, which makes a DeviceSession. Rooms start
 * through StartRoom, and their threads reach the registry only by posting onto the io_context.
 * Start must bind before Run serves. Stop posts DoStop and stops the loop, and the Impl's
 * destructor calls DoStop too; the stopped flag makes it run only once.
 */
#include "frontends/server/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <iostream>
#include <unordered_map>
#include <variant>

#include "frontends/server/client_count.h"
#include "frontends/server/device_session.h"
#include "frontends/server/http_session.h"
#include "frontends/server/room_program.h"

namespace spin {

namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Connections taken beyond the limits only to tell the page why it is
// turned away; beyond these it is closed at once.
constexpr int kGraceConnections = 64;

constexpr const char* kServerFull = "The server is full: try again later.";
constexpr const char* kTooManyFromYou = "Too many connections come from your address.";

// The rooms' timers, Asio's on the network's thread.
class AsioTimers : public Timers {
 public:
  explicit AsioTimers(asio::io_context& ioc)
      : ioc_(ioc), start_(std::chrono::steady_clock::now()) {}
  // Seconds since the timers were made, on the steady clock, so the time never goes back when the
  // wall clock is set.
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  // Each timer lives in timers_ under an id counted from 1, so 0 is never an id. Cancel erases the
  // timer, and destroying the steady_timer aborts its wait, so fire runs only while the id is
  // still in the map.
  uint64_t After(double seconds, std::function<void()> fire) override {
    const uint64_t id = next_++;
    auto& timer = timers_[id] = std::make_unique<asio::steady_timer>(ioc_);
    // The seconds become the steady clock's own duration, truncated to its tick: 0.25 becomes 250
    // ms.
    timer->expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
    timer->async_wait([this, id, fire = std::move(fire)](beast::error_code ec) {
      // Cancelled, here or after it expired and before its call came.
      if (ec || timers_.erase(id) == 0) return;
      fire();
    });
    return id;
  }
  void Cancel(uint64_t id) override { timers_.erase(id); }

 private:
  asio::io_context& ioc_;
  std::chrono::steady_clock::time_point start_;
  std::unordered_map<uint64_t, std::unique_ptr<asio::steady_timer>> timers_;
  uint64_t next_ = 1;
};

}  // namespace

struct RoomServer::Impl {
  // The registry gets the Impl's own copy of the options, already built because options is
  // declared first, and a factory that starts each room's program through StartRoom.
  Impl(const ServeOptions& options, Site site, std::filesystem::path dataDir)
      : options(options),
        site(std::move(site)),
        dataDir(std::move(dataDir)),
        acceptor(ioc),
        timers(ioc),
        rooms(this->options, timers, [this](uint64_t serial) { return StartRoom(serial); }) {}
  // Destroying the server without calling Stop still closes the listener, the rooms and the
  // sessions before the members go.
  ~Impl() { DoStop(); }

  void Accept();
  void Upgrade(beast::tcp_stream stream, WebSocketRequest request, std::shared_ptr<Ticket> ticket,
               std::string room, const char* refusal);
  std::unique_ptr<RoomGame> StartRoom(uint64_t serial);
  void DoStop();

  // In this order: the sessions' list outlives the sessions that the
  // network's handlers hold, and the rooms their timers.
  ServeOptions options;
  Site site;
  std::filesystem::path dataDir;
  DeviceSessions sessions;
  // ioc is declared before acceptor and timers, which are built on it, so they are destroyed
  // before it.
  asio::io_context ioc;
  tcp::acceptor acceptor;
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
  AsioTimers timers;
  RoomRegistry rooms;
  // Session ids start at 1 and grow by one with each upgrade.
  uint64_t nextSession = 1;
  bool stopped = false;
};

void RoomServer::Impl::Accept() {
  // Only one accept is outstanding at a time; each handler arms the next one.
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      // An aborted accept means DoStop closed the acceptor, so the loop ends there; any other
      // error tries again while the acceptor is open.
      if (ec != asio::error::operation_aborted && acceptor.is_open()) Accept();
      return;
    }
    beast::error_code ignored;
    // The peer's address is read with errors ignored; a failure leaves a default endpoint as the
    // client's key.
    const tcp::endpoint peer = socket.remote_endpoint(ignored);
    auto ticket = std::make_shared<Ticket>(counters, ClientKey(peer.address()));
    const char* refusal = nullptr;
    // A refusal does not close the connection: the session still answers, to tell the page why it
    // is turned away.
    if (ticket->InAll() > options.maxConnections) refusal = kServerFull;
    // When both limits are passed, the per-address message is the one given, because it is set
    // last.
    if (ticket->FromClient() > options.maxPerAddress) refusal = kTooManyFromYou;
    // With maxConnections at 100, a count of 101 to 164 gets the refusal, and 165 or more counts
    // as far. In that case no session is made, and the socket and ticket are dropped when this
    // handler returns, which closes the connection.
    const bool far = ticket->InAll() > options.maxConnections + kGraceConnections ||
                     ticket->FromClient() > options.maxPerAddress + kGraceConnections;
    if (!far)
      std::make_shared<HttpSession>(
          std::move(socket), site, options, std::move(ticket), refusal,
          [this](beast::tcp_stream stream, WebSocketRequest request, std::shared_ptr<Ticket> ticket,
                 std::string room, const char* refusal) {
            Upgrade(std::move(stream), std::move(request), std::move(ticket), std::move(room),
                    refusal);
          })
          ->Read();
    Accept();
  });
}

void RoomServer::Impl::Upgrade(beast::tcp_stream stream, WebSocketRequest request,
                               std::shared_ptr<Ticket> ticket, std::string room,
                               const char* refusal) {
  const uint64_t id = nextSession++;
  auto session = std::make_shared<DeviceSession>(std::move(stream), rooms, sessions, options,
                                                 std::move(ticket), std::move(room), id);
  // The session is added before Start, so a DoStop after this point reaches it through the list.
  sessions.Add(id, session);
  // Once stopping, a new WebSocket gets the stopping notice in place of any refusal from its HTTP
  // stage.
  session->Start(std::move(request), stopped ? "The server is stopping." : refusal);
}

std::unique_ptr<RoomGame> RoomServer::Impl::StartRoom(uint64_t serial) {
  // The room's program hands its messages and its end to the network's
  // thread.
  return RoomProgram::Start(
      serial, options, dataDir,
      [this, serial](uint64_t connection, std::string message) {
        // Messages come in on the room's own thread. Each is posted to the loop, wrapped so that
        // the posted handler carries only a shared pointer to it.
        auto shared = std::make_shared<const std::string>(std::move(message));
        asio::post(
            ioc, [this, serial, connection, shared] { rooms.Deliver(serial, connection, shared); });
      },
      [this, serial] { asio::post(ioc, [this, serial] { rooms.Ended(serial); }); });
}

void RoomServer::Impl::DoStop() {
  if (stopped) return;
  stopped = true;
  beast::error_code ignored;
  // Closing the acceptor aborts the pending accept, whose handler then arms no other.
  acceptor.close(ignored);
  rooms.CloseAll();
  for (auto& s : sessions.All()) s->Drop();  // each leaves the list of sessions
}

// --- RoomServer ---

RoomServer::RoomServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RoomServer::~RoomServer() = default;

std::unique_ptr<RoomServer> RoomServer::Start(const ServeOptions& options, Site site,
                                              std::filesystem::path dataDir, std::string* error) {
  auto impl = std::make_unique<Impl>(options, std::move(site), std::move(dataDir));
  beast::error_code ec;
  // make_address parses only a literal IPv4 or IPv6 address and resolves no host name.
  const asio::ip::address address = asio::ip::make_address(options.bind, ec);
  if (ec) {
    *error = "--bind: " + options.bind + " is no address";
    return nullptr;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  impl->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec holds the first failure. reuse_address
  // lets a restarted server bind while old connections linger in TIME_WAIT.
  if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + options.bind + " port " + std::to_string(options.port) + ": " +
             ec.message();
    return nullptr;
  }
  // The first accept is armed here, but it runs only once Run drives the loop.
  impl->Accept();
  return std::unique_ptr<RoomServer>(new RoomServer(std::move(impl)));
}

int RoomServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

void RoomServer::Run(bool signals) {
  // The signal set lives in Run's frame, as long as ioc.run runs.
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
  // Posted, so DoStop runs on the loop's thread whatever thread calls Stop; ioc.stop then makes
  // Run return.
  asio::post(impl_->ioc, [impl = impl_.get()] {
    impl->DoStop();
    impl->ioc.stop();
  });
}

int RoomServer::Rooms() const { return impl_->rooms.Rooms(); }
int RoomServer::Connections() const { return impl_->counters->connections; }

ExitStatus Serve(const ServeOptions& options, const std::filesystem::path& dataDir) {
  std::optional<std::filesystem::path> siteDir = options.site ? options.site : DefaultSite();
  if (!siteDir) {
    std::cerr << "spinword: --serve: the page's site was not found";
    const std::vector<std::filesystem::path> places = SitePlaces();
    for (size_t i = 0; i < places.size(); ++i)
      std::cerr << (i == 0 ? " in " : " or ") << places[i].string();
    std::cerr << ". Build it with ./web.sh in the source tree (an install carries it when "
                 "configured with -DSPINWORD_SITE_DIR=build-web/site), or name its folder with "
                 "--site DIR\n";
    // Problems found before binding give CannotStart; a failed bind or listen gives Failed.
    return ExitStatus::CannotStart;
  }
  std::variant<Site, std::string> site = Site::Load(*siteDir);
  if (auto* e = std::get_if<std::string>(&site)) {
    std::cerr << "spinword: --site: " << *e << "\n";
    return ExitStatus::CannotStart;
  }
  if (options.recordRooms && !std::filesystem::is_directory(*options.recordRooms)) {
    std::cerr << "spinword: --record-rooms: " << options.recordRooms->string()
              << " is not a directory\n";
    return ExitStatus::CannotStart;
  }
  std::string error;
  std::unique_ptr<RoomServer> server =
      RoomServer::Start(options, std::move(std::get<Site>(site)), dataDir, &error);
  if (!server) {
    std::cerr << "spinword: --serve: " << error << "\n";
    return ExitStatus::Failed;
  }
  std::cerr << "spinword: serving the page and its rooms on http://"
            << (options.bind == "0.0.0.0" ? "localhost" : options.bind) << ":" << server->Port()
            << "/ (Ctrl+C ends it)\n";
  server->Run(true);
  return ExitStatus::Done;
}

}  // namespace spin
