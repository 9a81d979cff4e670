// --join's link over wss, against a TLS peer of the test's own with
// certificates made by openssl: a server whose certificate is trusted and
// names the host is played with; one that is not trusted, or is for another
// host, ends the link with the reason, and nothing reaches it.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "frontends/window/room_link.h"
#include "remote/wire.h"
#include "scripted_run.h"
#include "x_window.h"

namespace spin {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using testing::TempDir;

// A room's server in one connection: TLS with `cert`, a WebSocket, the
// device's first message kept, a notice sent back.
class TlsPeer {
 public:
  TlsPeer(const std::filesystem::path& cert, const std::filesystem::path& key)
      : tls_(ssl::context::tls_server), acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
    tls_.use_certificate_chain_file(cert.string());
    tls_.use_private_key_file(key.string(), ssl::context::pem);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TlsPeer() {
    // A connection of its own wakes the peer when the link never came.
    asio::io_context ioc;
    tcp::socket poke(ioc);
    beast::error_code ignored;
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::string Port() const { return std::to_string(acceptor_.local_endpoint().port()); }
  std::string Hello() {
    std::lock_guard lock(mutex_);
    return hello_;
  }

 private:
  void Serve() {
    beast::error_code ec;
    tcp::socket socket(ioc_);
    acceptor_.accept(socket, ec);
    if (ec) return;
    websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls_);
    beast::get_lowest_layer(ws).set_option(asio::socket_base::linger(true, 0), ec);
    ws.next_layer().handshake(ssl::stream_base::server, ec);
    if (ec) return;
    ws.accept(ec);
    beast::flat_buffer buffer;
    if (!ec) ws.read(buffer, ec);
    if (ec) return;
    {
      std::lock_guard lock(mutex_);
      hello_ = beast::buffers_to_string(buffer.data());
    }
    ws.binary(true);
    ws.write(asio::buffer(NoticeMessage("Welcome over TLS.")), ec);
    buffer.clear();
    ws.read(buffer, ec);  // until the device goes
  }

  asio::io_context ioc_;
  ssl::context tls_;
  tcp::acceptor acceptor_;
  std::mutex mutex_;
  std::string hello_;
  std::thread thread_;
};

// Runs openssl to make a self-signed certificate for `names` (a
// subjectAltName), and its key.
bool MakeCertificate(const std::filesystem::path& dir, const std::string& stem,
                     const std::string& names) {
  return testing::Output("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + stem +
                         " -addext subjectAltName=" + names + " -keyout " +
                         (dir / (stem + ".key")).string() + " -out " +
                         (dir / (stem + ".pem")).string() + " 2>/dev/null")
      .has_value();
}

TEST(JoinOverTls, TheServerMustBeTrustedAndBeTheHostNamed) {
  if (!testing::Found("openssl")) GTEST_SKIP() << "openssl makes this test's certificates";
  TempDir dir;
  ASSERT_TRUE(MakeCertificate(dir.path(), "local", "DNS:localhost,IP:127.0.0.1"));
  ASSERT_TRUE(MakeCertificate(dir.path(), "other", "DNS:other.example"));
  const std::string code = RandomName(kRoomCodeLength);
  struct Case {
    const char* what;
    const char* served;   // the server's certificate
    const char* trusted;  // SSL_CERT_FILE
    const char* host;
    std::string refusal;  // "" when it plays
  };
  const Case cases[] = {
      {"trusted, for its name", "local", "local", "localhost", ""},
      {"trusted, for its address", "local", "local", "127.0.0.1", ""},
      {"not trusted", "local", "other", "localhost",
       "the server's certificate for localhost is not trusted: self-signed certificate"},
      {"trusted, for another host", "other", "other", "localhost",
       "the server's certificate for localhost is not trusted: it is not for localhost"},
  };
  const char* before = std::getenv("SSL_CERT_FILE");
  for (const Case& c : cases) {
    TlsPeer peer(dir / (std::string(c.served) + ".pem"), dir / (std::string(c.served) + ".key"));
    ::setenv("SSL_CERT_FILE", (dir / (std::string(c.trusted) + ".pem")).c_str(), 1);
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    RoomLink link(RoomAddress{c.host, peer.Port(), "/ws?room=" + code, true}, JoinMessage(""), [&] {
      std::lock_guard lock(mutex);
      wake = true;
      woken.notify_one();
    });
    std::vector<std::string> came;
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (came.empty() && !ended && std::chrono::steady_clock::now() < end) {
      std::unique_lock lock(mutex);
      woken.wait_until(lock, end, [&] { return wake; });
      wake = false;
      lock.unlock();
      came = link.Take(&ended);
    }
    if (c.refusal.empty()) {
      ASSERT_EQ(came.size(), 1u) << c.what << ": " << link.Refusal();
      EXPECT_EQ(came[0], NoticeMessage("Welcome over TLS.")) << c.what;
      EXPECT_EQ(peer.Hello(), "join") << c.what;
    } else {
      EXPECT_TRUE(ended) << c.what;
      EXPECT_TRUE(came.empty()) << c.what;
      EXPECT_EQ(link.Refusal(), c.refusal) << c.what;
      EXPECT_EQ(peer.Hello(), "") << c.what;
    }
  }
  if (before)
    ::setenv("SSL_CERT_FILE", before, 1);
  else
    ::unsetenv("SSL_CERT_FILE");
}

}  // namespace
}  // namespace spin
