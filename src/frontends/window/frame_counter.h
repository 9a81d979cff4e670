// The count of frames drawn, kept in a file another program can read while
// this one runs: for the window's benchmark (bench/window_frames.sh), which
// divides the process's CPU time by the frames drawn in the same interval.
// The count is a 64-bit number in the file's first 8 bytes, in the
// machine's byte order, stored into a shared mapping with no system call a
// frame.
#pragma once

#include <cstdint>

namespace spin {

// The environment variable that names the file; unset, nothing is counted.
inline constexpr const char* kFrameCounterVariable = "SPINWORD_FRAME_COUNTER";

class FrameCounterFile {
 public:
  // The file named by kFrameCounterVariable, made or emptied; a counter that
  // counts nothing when the variable is unset or the file cannot be mapped.
  static FrameCounterFile FromEnvironment();

  FrameCounterFile() = default;
  FrameCounterFile(FrameCounterFile&& other) noexcept;
  FrameCounterFile& operator=(FrameCounterFile&& other) noexcept;
  FrameCounterFile(const FrameCounterFile&) = delete;
  FrameCounterFile& operator=(const FrameCounterFile&) = delete;
  ~FrameCounterFile();

  void Store(uint64_t frames) {
    if (count_) *count_ = frames;
  }

 private:
  volatile uint64_t* count_ = nullptr;
};

}  // namespace spin
