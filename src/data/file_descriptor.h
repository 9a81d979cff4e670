// An open file descriptor, owned: closed when its owner is done with it, on
// every way out. Every file the program opens by descriptor is held in one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace spin {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }

  // Opens `path` as open(2) does; on failure the result is not open and
  // errno says why.
  static FileDescriptor Open(const std::filesystem::path& path, int flags, mode_t mode = 0);

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return IsOpen(); }

  // Closes it; errno is kept as it was, so that the failure that led here
  // can still be read.
  void Reset();
  // Closes it and returns 0, or the error of a failed close (a write the
  // disk refused may show only there).
  int Close();
  // Gives the descriptor up to a new owner (fdopen, say), leaving this one
  // empty.
  int Release();

  // Writes all of `bytes` where the file stands (a short write goes on where
  // it stopped, an interrupted one again). Returns 0, or the error that
  // stopped it; `*written` gets the bytes written either way.
  int WriteAll(std::string_view bytes, size_t* written = nullptr) const;

 private:
  int fd_ = -1;
};

}  // namespace spin
