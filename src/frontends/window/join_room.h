// `spinword --join URL`: the window as a device of a room on a SPINWORD
// server. The server runs the game; the window shows its screen from the
// frames, plays its sound on this machine's sound device and sends the keys
// typed here. The window's title says the seat, whose turn it is and what
// the server said.
#pragma once

#include <optional>
#include <string>

#include "frontends/window/room_link.h"
#include "machine/exit_status.h"

namespace spin {

class WindowHost;

// A room's link as the page shows it (http[s]://HOST[:PORT]/PATH?room=CODE)
// or its WebSocket (ws[s]://HOST[:PORT]/ws?room=CODE); nothing for anything
// else.
std::optional<RoomAddress> ParseRoomAddress(const std::string& url);

// Plays the room at `url` in the window until the window is closed.
// Returns the exit status.
ExitStatus JoinRoom(WindowHost& window, const std::string& url);

}  // namespace spin
