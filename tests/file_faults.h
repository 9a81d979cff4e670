// Ways to make the file system refuse: a process that may not write where it
// could before, and a file size limit that stops a write halfway.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/expected.h"
#include "data/file_error.h"

namespace spin::testing {

// What an operation that failed says, in the words a message gives it;
// "" for one that did not fail.
template <typename T>
std::string Words(const Expected<T, FileError>& result) {
  return result ? std::string() : FileErrorText(result.error());
}
inline std::string Words(const std::optional<FileError>& failure) {
  return failure ? FileErrorText(*failure) : std::string();
}

// For the rest of the scope the process acts as an ordinary user, so that
// permission bits bite even when the tests run as root.
class AsUnprivileged {
 public:
  AsUnprivileged() {
    if (::geteuid() == 0) {
      EXPECT_EQ(::seteuid(kNobody), 0);
      dropped_ = true;
    }
  }
  ~AsUnprivileged() {
    if (dropped_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  AsUnprivileged(const AsUnprivileged&) = delete;
  AsUnprivileged& operator=(const AsUnprivileged&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  bool dropped_ = false;
};

// For the rest of the scope no file may grow past `bytes`: a write that
// crosses the limit stops there, as on a disk that has just filled up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A Unix socket bound to `file`, left in place when the descriptor closes.
inline void MakeSocket(const std::filesystem::path& file) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(file.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, file.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// One record as the file holds it.
inline std::string RecordBytes(std::string category, std::string puzzle) {
  category.resize(20, ' ');
  puzzle.resize(40, ' ');
  return category + puzzle;
}

// What can stand in the place of SPINWORD.DAT in `folder`, or in the way to
// it, and the words that name each to a reader of the file.
struct PuzzleFileInTheWay {
  const char* name;
  std::function<void(const std::filesystem::path& folder)> make;
  std::string words;
};
inline std::vector<PuzzleFileInTheWay> PuzzleFilesInTheWay() {
  using std::filesystem::path;
  return {
      {"unreadable file",
       [](const path& d) {
         WriteBytes(d / "SPINWORD.DAT", RecordBytes("A", "B"));
         std::filesystem::permissions(d / "SPINWORD.DAT", std::filesystem::perms(0));
       },
       "SPINWORD.DAT cannot be read: permission to read it was refused"},
      {"folder without search permission",
       [](const path& d) {
         WriteBytes(d / "SPINWORD.DAT", RecordBytes("A", "B"));
         std::filesystem::permissions(d, std::filesystem::perms(0644));
       },
       "SPINWORD.DAT cannot be reached: a folder on its path may not be entered"},
      // Links are not followed, wherever they lead.
      {"symbolic link to a file",
       [](const path& d) {
         WriteBytes(d / "notes.txt", RecordBytes("A", "B"));
         std::filesystem::create_symlink("notes.txt", d / "SPINWORD.DAT");
       },
       "SPINWORD.DAT is a symbolic link, and SPINWORD does not follow links to its data files: put "
       "the file itself there"},
      {"symbolic link loop",
       [](const path& d) { std::filesystem::create_symlink("SPINWORD.DAT", d / "SPINWORD.DAT"); },
       "SPINWORD.DAT is a symbolic link, and SPINWORD does not follow links to its data files: put "
       "the file itself there"},
      {"socket", [](const path& d) { MakeSocket(d / "SPINWORD.DAT"); },
       "SPINWORD.DAT could not be opened: SPINWORD.DAT is a socket, not a file"},
      {"named pipe",
       [](const path& d) { ASSERT_EQ(::mkfifo((d / "SPINWORD.DAT").c_str(), 0666), 0); },
       "SPINWORD.DAT could not be opened: SPINWORD.DAT is a named pipe, not a file"},
  };
}

}  // namespace spin::testing
