// Files of fixed-length records, read and written at byte offsets: the
// puzzle file and the champions file both keep their records this way.
#pragma once

#include <cstdint>
#include <span>

namespace spin {

// Reads `bytes` at `offset`; what lies beyond the end of the file reads as
// `fill`. Returns 0, or the error of a failed read (then every byte is
// `fill`).
int ReadRecords(int fd, int64_t offset, std::span<char> bytes, char fill);

// Writes `bytes` at `offset` and syncs them to the disk. When the write or
// the sync fails, the bytes the file had there and its length are put back
// and synced, so that it holds its records as they were. Returns 0 or the
// error of the failure.
int WriteRecords(int fd, int64_t offset, std::span<const char> bytes);

// A file descriptor closed on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace spin
