/*
 * Reduces a peer's address to the key its limits are counted under: IPv4, and IPv4 mapped into
 * IPv6, as dotted text; any other IPv6 address with its low 64 bits zeroed and "/64" added.
 */
#include "frontends/server/client_count.h"

#include <algorithm>

namespace spin {

std::string ClientKey(const boost::asio::ip::address& address) {
  namespace ip = boost::asio::ip;
  if (address.is_v4()) return address.to_string();
  const ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, v6).to_string();
  ip::address_v6::bytes_type bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace spin
