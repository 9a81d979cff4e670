/*
 * Splits a request target into its path, which is everything before any '?', and, for /ws, the
 * value of the first room= parameter that IsRoomCode accepts.
 */
#include "frontends/server/request_target.h"

#include "remote/wire.h"

namespace spin {

std::string_view PathOfTarget(std::string_view target) {
  return target.substr(0, target.find('?'));
}

std::optional<std::string> RoomOfTarget(std::string_view target) {
  const size_t query = target.find('?');
  if (target.substr(0, query) != "/ws" || query == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // A room= value that IsRoomCode rejects is skipped, and the pairs after it are still tried.
    if (pair.starts_with("room=") && IsRoomCode(pair.substr(5))) return std::string(pair.substr(5));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return std::nullopt;
}

}  // namespace spin
