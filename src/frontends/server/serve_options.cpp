/*
 * Turns --serve's name/value arguments into ServeOptions, using three tables: whole numbers with a
 * range, numbers above 0 with a maximum, and options whose value is kept as text. IsServeOption
 * checks a name against all three tables, and ParseServeOptions returns the first error it finds
 * as a message. SitePlaces and DefaultSite find the site folder from the executable's own path.
 */
#include "frontends/server/serve_options.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "machine/decimal.h"
#include "machine/printable.h"

namespace spin {

namespace {

// A whole number option, its field and its range.
struct Count {
  const char* name;
  // A pointer to member, so one parsing branch can fill whichever int field an entry names.
  int ServeOptions::*field;
  int least, most;
};
// A --port of 0 is allowed (any free port); a --max-watchers of 0 means a room turns away every
// device that would only watch.
constexpr Count kCounts[] = {
    {"--port", &ServeOptions::port, 0, 65535},
    {"--max-rooms", &ServeOptions::maxRooms, 1, 100000},
    {"--max-rooms-per-address", &ServeOptions::maxRoomsPerAddress, 1, 100000},
    {"--max-connections", &ServeOptions::maxConnections, 1, 1000000},
    {"--max-per-address", &ServeOptions::maxPerAddress, 1, 1000000},
    {"--max-watchers", &ServeOptions::maxWatchers, 0, 1000},
};

// A number of minutes or messages, above 0.
struct Amount {
  const char* name;
  double ServeOptions::*field;
  double most;
};
constexpr Amount kAmounts[] = {
    {"--rate", &ServeOptions::messagesPerSecond, 1000},
    {"--seat-minutes", &ServeOptions::seatMinutes, 1440},
    {"--empty-minutes", &ServeOptions::emptyMinutes, 1440},
};

// These values are stored as given, with no check except the form of --origin.
constexpr const char* kPaths[] = {"--site", "--record-rooms", "--bind", "--origin"};

}  // namespace

bool IsServeOption(std::string_view name) {
  return std::any_of(std::begin(kCounts), std::end(kCounts),
                     [&](const Count& c) { return name == c.name; }) ||
         std::any_of(std::begin(kAmounts), std::end(kAmounts),
                     [&](const Amount& a) { return name == a.name; }) ||
         std::any_of(std::begin(kPaths), std::end(kPaths),
                     [&](const char* p) { return name == p; });
}

std::variant<ServeOptions, std::string> ParseServeOptions(const std::vector<std::string>& args) {
  ServeOptions o;
  std::vector<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (!IsServeOption(name)) return "unknown option " + Printable(name);
    // Every option takes a value, so a name in last place is an error.
    if (i + 1 >= args.size()) return name + " needs a value";
    const std::string& value = args[++i];
    // Only --origin may repeat; for any other name, "--port 1 --port 2" fails with "--port is
    // given twice".
    if (name != "--origin") {
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return name + " is given twice";
      seen.push_back(name);
    }
    if (auto c = std::find_if(std::begin(kCounts), std::end(kCounts),
                              [&](const Count& k) { return name == k.name; });
        c != std::end(kCounts)) {
      // "8.0" passes, since it parses to 8 and equals its floor, but "8.5" fails. The range is
      // checked before the cast, so the cast never gets a value outside the int range.
      const std::optional<double> n = ParseDecimal(value);
      if (!n || *n != std::floor(*n) || *n < c->least || *n > c->most)
        return name + " takes a whole number from " + std::to_string(c->least) + " to " +
               std::to_string(c->most);
      o.*(c->field) = static_cast<int>(*n);
    } else if (auto a = std::find_if(std::begin(kAmounts), std::end(kAmounts),
                                     [&](const Amount& k) { return name == k.name; });
               a != std::end(kAmounts)) {
      const std::optional<double> n = ParseDecimal(value);
      // Written as !(n > 0) so that any value for which the comparison is false, NaN included, is
      // refused as well as 0 and negatives.
      if (!n || !(*n > 0) || *n > a->most)
        return name + " takes a number above 0, at most " + std::to_string(int(a->most));
      o.*(a->field) = *n;
    } else if (name == "--site") {
      o.site = value;
    } else if (name == "--record-rooms") {
      o.recordRooms = value;
    } else if (name == "--bind") {
      o.bind = value;
    } else {
      // An origin as a browser sends it: scheme://host[:port], nothing after.
      const size_t scheme = value.find("://");
      if (scheme == std::string::npos ||
          (value.substr(0, scheme) != "http" && value.substr(0, scheme) != "https") ||
          value.size() == scheme + 3 || value.find('/', scheme + 3) != std::string::npos)
        return "--origin takes an origin such as https://games.example.org";
      o.origins.push_back(value);
    }
  }
  return o;
}

std::vector<std::filesystem::path> SitePlaces() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc/self/exe the list is empty, so DefaultSite finds nothing.
  if (ec) return {};
  std::vector<std::filesystem::path> places;
  for (const char* place : {"../build-web/site", "../share/spinword/site"})
    places.push_back((self.parent_path() / place).lexically_normal());
  return places;
}

std::optional<std::filesystem::path> DefaultSite() {
  std::error_code ec;
  for (const std::filesystem::path& site : SitePlaces())
    if (std::filesystem::is_regular_file(site / "index.html", ec)) return site;
  return std::nullopt;
}

}  // namespace spin
