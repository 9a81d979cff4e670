// Any request target, as a client sends it to the rooms' server: a room's
// WebSocket only for /ws?room= and a room code, and a file of the site only
// by a name the site holds, never one outside it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frontends/server/request_target.h"
#include "frontends/server/site.h"
#include "remote/wire.h"

namespace {

namespace fs = std::filesystem;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

const char* const kFiles[] = {"index.html", "room.js", "icons/wheel.png"};

// A small site, and a file beside it that is not the site's.
const spin::Site& TheSite() {
  static const spin::Site site = [] {
    std::string pattern = (fs::temp_directory_path() / "spinword-fuzz-site-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    const fs::path dir = pattern;
    fs::create_directories(dir / "site" / "icons");
    for (const char* name : kFiles) std::ofstream(dir / "site" / name) << name;
    std::ofstream(dir / "secret.txt") << "secret";
    auto loaded = spin::Site::Load(dir / "site");
    fs::remove_all(dir);
    if (!std::holds_alternative<spin::Site>(loaded)) std::abort();
    return std::get<spin::Site>(std::move(loaded));
  }();
  return site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> room = spin::RoomOfTarget(target)) {
    if (!spin::IsRoomCode(*room)) Fail("a room that is no room code was taken");
    if (target.rfind("/ws?", 0) != 0) Fail("a room was taken from another path than /ws");
  }
  const std::string_view path = spin::PathOfTarget(target);
  if (path.find('?') != std::string_view::npos) Fail("a path kept its query");
  if (const spin::Site::File* file = TheSite().Find(path)) {
    bool named = path == "/";
    for (const char* name : kFiles) named = named || path == "/" + std::string(name);
    if (!named) Fail("a target named a file the site does not hold");
    if (file->body == "secret") Fail("a file outside the site was served");
  }
  return 0;
}
