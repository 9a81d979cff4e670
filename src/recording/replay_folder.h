// The data files as a recording takes them in and a replay lays them out: a
// data file read whole, but never more than the game takes; and the private
// folder a replay plays in, removed when the replay ends, also when a signal
// (Ctrl+C, a hang-up, a plain kill) ends the program.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_files.h"
#include "data/file_error.h"

namespace spin {

// A data file of a folder, as read for a recording or a replay.
struct DataFileBytes {
  enum Status {
    Read,     // `bytes` are the file
    Missing,  // there is no such file
    NotRead,  // it is there but was not read: `reason` says why
  } status = Missing;
  std::string bytes;
  // Why it was not read: a link, a folder, larger than the game takes...
  std::optional<FileError> failure;
  // The fingerprint a recording gives it: of its bytes, "none" when it is
  // missing, "unread" when it was not read.
  std::string Fingerprint() const;
};

// Reads `kind` in `folder` as ReadWholeDataFile reads a data file: an
// ordinary file only (not through a link, nor a named pipe waited on), and
// no more than kind.maxBytes however large it says it is.
DataFileBytes ReadDataFile(const std::filesystem::path& folder, const DataFileKind& kind);

// A new folder of the user's own in the temporary folder, for one replay's
// data files: removed with the object, or by the signal that ends the
// program (SIGINT, SIGTERM, SIGHUP, where they would end it), which then ends
// it as that signal does.
class ReplayFolder {
 public:
  static std::unique_ptr<ReplayFolder> Make(std::string* error);
  ~ReplayFolder();
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a data file of the folder (`name` one of kDataFiles). Returns ""
  // or why it could not.
  std::string Write(std::string_view name, std::string_view bytes);

 private:
  ReplayFolder() = default;
  std::filesystem::path path_;
  int slot_ = -1;  // its place among the folders a signal removes
};

// Writes `bytes` as the whole of `file`, made if missing. Returns "" or why
// it could not.
std::string WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace spin
