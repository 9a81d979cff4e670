// Who is connected: each client's address as the limits count it, and the
// open connections, in all and by address.
#pragma once

#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <memory>
#include <string>
#include <unordered_map>

namespace spin {

// A client's address as the limits count it: an IPv4 address (also one
// mapped into IPv6) as it is, an IPv6 one by its /64, the least a single
// site is given, so that one client cannot pass the limits by changing the
// last half of its address.
std::string ClientKey(const boost::asio::ip::address& address);

// Counts of the open connections, shared with each connection's ticket.
struct Counters {
  std::atomic<int> connections{0};
  std::unordered_map<std::string, int> perClient;  // the network's thread only
};

// One open connection, counted while it lives.
class Ticket {
 public:
  Ticket(std::shared_ptr<Counters> counters, std::string client)
      : counters_(std::move(counters)), client_(std::move(client)) {
    ++counters_->connections;
    ++counters_->perClient[client_];
  }
  ~Ticket() {
    --counters_->connections;
    if (--counters_->perClient[client_] == 0) counters_->perClient.erase(client_);
  }
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  const std::string& Client() const { return client_; }
  int FromClient() const { return counters_->perClient[client_]; }
  int InAll() const { return counters_->connections; }

 private:
  std::shared_ptr<Counters> counters_;
  std::string client_;
};

}  // namespace spin
