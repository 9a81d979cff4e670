/*
 * Carries out the owned descriptor's moves, open, close and write. Ownership passes through
 * Release, which empties the source, so only one FileDescriptor ever closes a given number. Reset
 * closes quietly and keeps errno for the caller, while Close reports the close's own error.
 */
#include "data/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace spin {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this check, a self-move would close the descriptor and leave the object empty.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor FileDescriptor::Open(const std::filesystem::path& path, int flags, mode_t mode) {
  return FileDescriptor(::open(path.c_str(), flags, mode));
}

void FileDescriptor::Reset() {
  if (fd_ < 0) return;
  const int kept = errno;
  ::close(std::exchange(fd_, -1));
  errno = kept;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

int FileDescriptor::Release() { return std::exchange(fd_, -1); }

int FileDescriptor::WriteAll(std::string_view bytes, size_t* written) const {
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 with bytes still left would loop forever, so it stops there and
    // reports EIO.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written) *written = done;
  return error;
}

}  // namespace spin
