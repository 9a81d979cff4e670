/*
 * RoomLink runs one WebSocket connection on its own thread. Impl::Run resolves the address,
 * connects within ten seconds, shakes hands over TLS for secure addresses and then over WebSocket,
 * sends the hello first and keeps reading. Each message read goes into the inbox under the mutex,
 * and the wake callback tells the owner's thread, which collects the inbox with Take. Send posts
 * to the io_context, so the outbox is only touched on the link's thread. A failure sets ended and
 * wakes the owner; the destructor closes the socket, stops the context and joins the thread.
 */
#include "frontends/window/room_link.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

#include "remote/wire.h"

namespace spin {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

struct RoomLink::Impl {
  using Plain = websocket::stream<beast::tcp_stream>;
  using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

  Impl(RoomAddress a, std::function<void()> w)
      : address(std::move(a)), wake(std::move(w)), tls(ssl::context::tls_client) {
    if (!address.secure) {
      ws.emplace<Plain>(ioc);
      return;
    }
    beast::error_code ignored;
    // A failure is ignored: the certificate check then fails and its reason becomes the refusal.
    tls.set_default_verify_paths(ignored);  // the system's, or SSL_CERT_FILE's
    Secure& s = ws.emplace<Secure>(ioc, tls);
    s.next_layer().set_verify_mode(ssl::verify_peer);
    s.next_layer().set_verify_callback([this, check = ssl::host_name_verification(address.host)](
                                           bool preverified, ssl::verify_context& context) mutable {
      // The reason is stored before the connection fails, so Refusal can explain the failed link.
      if (!preverified) {
        const int error = X509_STORE_CTX_get_error(context.native_handle());
        Untrusted(X509_verify_cert_error_string(error));
        return false;
      }
      if (!check(preverified, context)) {
        Untrusted("it is not for " + address.host);
        return false;
      }
      return true;
    });
    // The name the server's certificate is chosen by (an address is not sent).
    beast::error_code ec;
    asio::ip::make_address(address.host, ec);
    // The server name is sent only for host names, since a literal address fails make_address's
    // parse only when it is not one.
    if (ec) SSL_set_tlsext_host_name(s.next_layer().native_handle(), address.host.c_str());
  }

  void Run(const std::string& hello) {
    tcp::resolver resolver(ioc);
    resolver.async_resolve(
        address.host, address.port,
        [this, hello](beast::error_code ec, tcp::resolver::results_type found) {
          if (ec) return End();
          Visit([&](auto& s) {
            beast::get_lowest_layer(s).expires_after(std::chrono::seconds(10));
            beast::get_lowest_layer(s).async_connect(
                found, [this, hello](beast::error_code ec, const tcp::endpoint&) {
                  if (ec) return End();
                  Visit([&](auto& s) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(s)>, Secure>) {
                      s.next_layer().async_handshake(ssl::stream_base::client,
                                                     [this, hello](beast::error_code ec) {
                                                       if (ec) return End();
                                                       Handshake(hello);
                                                     });
                    } else {
                      Handshake(hello);
                    }
                  });
                });
          });
        });
    ioc.run();
  }

  void Handshake(const std::string& hello) {
    Visit([&](auto& s) {
      // After connecting, the connect deadline is lifted, and the WebSocket's own suggested
      // timeouts take over.
      beast::get_lowest_layer(s).expires_never();
      s.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
      // A larger message fails the read, which ends the link.
      s.read_message_max(kMaxServerMessageBytes);
      s.async_handshake(address.host + ":" + address.port, address.target,
                        [this, hello](beast::error_code ec) {
                          if (ec) return End();
                          open = true;
                          Visit([](auto& s) { s.text(true); });
                          // Pushed to the front, the hello goes out before any keys queued while
                          // connecting.
                          outbox.push_front(hello);
                          Write();
                          Read();
                        });
    });
  }

  void Read() {
    Visit([&](auto& s) {
      s.async_read(buffer, [this](beast::error_code ec, size_t) {
        if (ec) return End();
        {
          std::lock_guard lock(mutex);
          inbox.push_back(beast::buffers_to_string(buffer.data()));
        }
        // Emptied so the next read starts a fresh message.
        buffer.consume(buffer.size());
        wake();
        Read();
      });
    });
  }

  void Write() {
    Visit([&](auto& s) {
      s.async_write(asio::buffer(outbox.front()), [this](beast::error_code ec, size_t) {
        // On error the chain stops and the outbox keeps its text.
        if (ec) return;  // the read ends too
        outbox.pop_front();
        // One write is in flight at a time; each completion starts the next.
        if (!outbox.empty()) Write();
      });
    });
  }

  void Untrusted(const std::string& why) {
    std::lock_guard lock(mutex);
    // Only the first reason is kept.
    if (refusal.empty())
      refusal = "the server's certificate for " + address.host + " is not trusted: " + why;
  }

  void End() {
    {
      std::lock_guard lock(mutex);
      ended = true;
    }
    wake();
  }

  template <class F>
  void Visit(F&& f) {
    // The constructor always puts a Plain or Secure stream in place, so the monostate is never
    // visited.
    if (auto* plain = std::get_if<Plain>(&ws))
      f(*plain);
    else
      f(std::get<Secure>(ws));
  }

  RoomAddress address;
  std::function<void()> wake;
  asio::io_context ioc;
  ssl::context tls;
  std::variant<std::monostate, Plain, Secure> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;  // the link's thread only
  bool open = false;
  // Guards inbox, ended and refusal, which both threads touch.
  mutable std::mutex mutex;
  std::deque<std::string> inbox;
  bool ended = false;
  std::string refusal;
  std::thread thread;
};

RoomLink::RoomLink(RoomAddress address, std::string hello, std::function<void()> wake)
    : impl_(std::make_unique<Impl>(std::move(address), std::move(wake))) {
  // The thread holds a raw Impl pointer, which stays valid because the destructor joins the thread
  // before impl_ goes.
  impl_->thread = std::thread([impl = impl_.get(), hello = std::move(hello)] { impl->Run(hello); });
}

RoomLink::~RoomLink() {
  // Posted so the socket is closed on the link's own thread.
  asio::post(impl_->ioc, [impl = impl_.get()] {
    impl->Visit([](auto& s) {
      beast::error_code ignored;
      beast::get_lowest_layer(s).socket().close(ignored);
    });
  });
  impl_->ioc.stop();
  impl_->thread.join();
}

void RoomLink::Send(std::string text) {
  asio::post(impl_->ioc, [impl = impl_.get(), text = std::move(text)]() mutable {
    impl->outbox.push_back(std::move(text));
    // Writes start only when the queue was idle and the handshake is done; otherwise the running
    // chain or the handshake sends the text.
    if (impl->outbox.size() == 1 && impl->open) impl->Write();
  });
}

std::vector<std::string> RoomLink::Take(bool* ended) {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> messages(impl_->inbox.begin(), impl_->inbox.end());
  impl_->inbox.clear();
  *ended = impl_->ended;
  return messages;
}

std::string RoomLink::Refusal() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refusal;
}

}  // namespace spin
