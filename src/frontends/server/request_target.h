// What a request's target names: a file of the site (its path, the query
// left off), or a room's WebSocket, /ws?room=CODE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spin {

// The target's path: all before its query.
std::string_view PathOfTarget(std::string_view target);
// The room code of a WebSocket's target, /ws?room=CODE (among other
// parameters); nothing for any other target.
std::optional<std::string> RoomOfTarget(std::string_view target);

}  // namespace spin
