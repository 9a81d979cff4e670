// How `spinword --serve` is run: its port, its site, where it records the
// rooms' games, and the limits that keep a public server whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace spin {

struct ServeOptions {
  std::string bind = "0.0.0.0";                      // --bind ADDRESS
  int port = 8080;                                   // --port N (0: any free port)
  std::optional<std::filesystem::path> site;         // --site DIR, else found (DefaultSite)
  std::optional<std::filesystem::path> recordRooms;  // --record-rooms DIR
  // --origin ORIGIN (repeatable): pages of another origin whose WebSockets
  // are taken; a page's own (its Host) always is.
  std::vector<std::string> origins;
  int maxRooms = 1000;            // --max-rooms
  int maxRoomsPerAddress = 8;     // --max-rooms-per-address: open, opened from one client address
  int maxConnections = 4000;      // --max-connections: HTTP and WebSocket, in all
  int maxPerAddress = 64;         // --max-per-address: from one client address
  int maxWatchers = 16;           // --max-watchers: devices that watch one room
  double messagesPerSecond = 20;  // --rate: a device's messages, with a burst of twice as many
  double seatMinutes = 5;         // --seat-minutes: a dropped device's seat is kept this long
  double emptyMinutes = 5;        // --empty-minutes: a room with no device in it ends after this

  // Fixed for a public server (the tests make them small). A device that
  // falls behind has at most `deviceSendBuffer` bytes in the system's
  // buffer for its socket (which the system doubles), and at most
  // `maxQueuedBytes` more queued for it; past them it is dropped.
  size_t deviceSendBuffer = 64 << 10;
  size_t maxQueuedBytes = 4 << 20;
};

// Whether `name` is one of --serve's own options (each takes a value).
bool IsServeOption(std::string_view name);
// The options from their names and values, in the order given; or why not.
std::variant<ServeOptions, std::string> ParseServeOptions(const std::vector<std::string>& args);

// The site's folder when --site is not given: found from the program's own
// place, the build tree's build-web/site (./web.sh builds it) or an
// install's share/spinword/site (an install built with
// -DSPINWORD_SITE_DIR carries it); nothing when neither holds one.
std::optional<std::filesystem::path> DefaultSite();
// The places DefaultSite looks in, in order.
std::vector<std::filesystem::path> SitePlaces();

}  // namespace spin
