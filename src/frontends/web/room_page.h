// The page in a room: it shows the server's game and sends its keys.
#pragma once

namespace spin {

// Runs the page's side of a room until the page is closed.
int RunRoomPage();

}  // namespace spin
