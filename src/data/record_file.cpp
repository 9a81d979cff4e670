#include "data/record_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace spin {

namespace {

int WriteAll(int fd, int64_t offset, std::span<const char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(put);
  }
  return 0;
}

}  // namespace

int ReadRecords(int fd, int64_t offset, std::span<char> bytes, char fill) {
  std::fill(bytes.begin(), bytes.end(), fill);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      std::fill(bytes.begin(), bytes.end(), fill);
      return error;
    }
    if (got == 0) break;  // the end of the file
    done += static_cast<size_t>(got);
  }
  return 0;
}

int WriteRecords(int fd, int64_t offset, std::span<const char> bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const int64_t oldLength = st.st_size;
  // What the write will cover, to put back if it fails halfway.
  std::vector<char> old(static_cast<size_t>(
      std::clamp<int64_t>(oldLength - offset, 0, static_cast<int64_t>(bytes.size()))));
  if (int error = ReadRecords(fd, offset, old, '\0'); error != 0) return error;
  int failure = WriteAll(fd, offset, bytes);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (failure != 0) {
    (void)WriteAll(fd, offset, old);
    if (::fstat(fd, &st) == 0 && st.st_size > oldLength)
      (void)::ftruncate(fd, static_cast<off_t>(oldLength));
    (void)::fsync(fd);
  }
  return failure;
}

RecordFileLock LockRecordFile(int fd, const std::filesystem::path& path, bool wait) {
  while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return RecordFileLock::InUse;
    break;  // any other failure means a file system without locks
  }
  // A file renamed over this one, or removed, before the lock was taken is
  // not the file at the path any more: changes to it would be lost.
  struct stat opened {};
  struct stat now {};
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &now) != 0 || now.st_dev != opened.st_dev ||
      now.st_ino != opened.st_ino) {
    (void)::flock(fd, LOCK_UN);
    return RecordFileLock::Replaced;
  }
  return RecordFileLock::Held;
}

}  // namespace spin
