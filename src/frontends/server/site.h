// The page's site, served from memory: read once when the server starts,
// only its ordinary files, each under its own name with its type. A request
// names one of them exactly or gets nothing: no folder is listed, and no
// name leads outside the site (the file system is not asked again).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace spin {

class Site {
 public:
  struct File {
    std::string type;  // its Content-Type
    std::string body;
  };
  // Reads the site in `dir`; why not when it cannot (no index.html, a file
  // that cannot be read, a site too large).
  static std::variant<Site, std::string> Load(const std::filesystem::path& dir);
  // The file a request's path names ("/" is index.html), or nullptr.
  const File* Find(std::string_view path) const;
  size_t Count() const { return files_.size(); }

  // The most a site may hold.
  static constexpr size_t kMaxFiles = 256;
  static constexpr size_t kMaxBytes = 64 << 20;

 private:
  std::map<std::string, File, std::less<>> files_;
};

}  // namespace spin
