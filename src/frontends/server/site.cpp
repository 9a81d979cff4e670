/*
 * Loads the site's folder into memory once and answers lookups by path from it. Load walks the
 * folder and keeps each regular file that is not a link, whose extension is in kTypes and whose
 * relative name passes Plain. It stores each one under "/" plus that name with its Content-Type.
 * It refuses the whole site when it goes past kMaxFiles or kMaxBytes, or when it has no
 * index.html.
 */
#include "frontends/server/site.h"

#include <fstream>
#include <iterator>

namespace spin {

namespace {

struct Type {
  const char* extension;
  const char* type;
};
// Extensions match exactly and case-sensitively, so "page.HTML" is not served.
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json"},
    {".css", "text/css; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
};

// A name served as it is: letters, digits, '.', '-', '_' and '/' between
// parts, none of them starting with '.'.
bool Plain(const std::string& name) {
  // For "js/app.js" every character is allowed and no part starts with '.', so it passes; ".env",
  // "a/.b", "../x" and "a//b" fail.
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  char before = '/';
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '/' || (c == '.' && before != '/');
    if (!ok || (c == '/' && before == '/')) return false;
    before = c;
  }
  return true;
}

}  // namespace

std::variant<Site, std::string> Site::Load(const std::filesystem::path& dir) {
  Site site;
  size_t bytes = 0;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(dir, ec), end;
  if (ec) return "the site " + dir.string() + " cannot be read: " + ec.message();
  for (; it != end; it.increment(ec)) {
    if (ec) return "the site " + dir.string() + " cannot be read: " + ec.message();
    // Links are not followed: what is served lies in the site's folder.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string name = it->path().lexically_relative(dir).generic_string();
    const std::string extension = it->path().extension().string();
    const Type* type = nullptr;
    for (const Type& t : kTypes)
      if (extension == t.extension) type = &t;
    if (!type || !Plain(name)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) return "cannot read " + it->path().string();
    bytes += body.size();
    // The file count is checked before inserting, so 256 files load and the 257th fails; the byte
    // total already includes the file just read.
    if (site.files_.size() >= kMaxFiles || bytes > kMaxBytes)
      return "the site " + dir.string() + " is larger than a site can be";
    site.files_.emplace("/" + name, File{type->type, std::move(body)});
  }
  if (!site.files_.count("/index.html")) return "the site " + dir.string() + " has no index.html";
  return site;
}

const Site::File* Site::Find(std::string_view path) const {
  if (path == "/") path = "/index.html";
  // The map's std::less<> lets a string_view be looked up without building a string.
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace spin
