/*
 * Makes and maps the frame-count file named by the environment. FromEnvironment opens it emptied,
 * grows it to 8 bytes, maps it shared and closes the descriptor. Store writes through that
 * mapping, the move operations hand the one mapping over, and the destructor unmaps it.
 */
#include "frontends/window/frame_counter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace spin {

FrameCounterFile FrameCounterFile::FromEnvironment() {
  FrameCounterFile counter;
  const char* path = std::getenv(kFrameCounterVariable);
  if (path == nullptr || *path == '\0') return counter;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return counter;
  if (::ftruncate(fd, sizeof(uint64_t)) == 0) {
    void* mapped = ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) counter.count_ = static_cast<volatile uint64_t*>(mapped);
  }
  ::close(fd);  // the mapping keeps the file
  return counter;
}

FrameCounterFile::FrameCounterFile(FrameCounterFile&& other) noexcept
    : count_(std::exchange(other.count_, nullptr)) {}

// Swapping gives this object's old mapping to `other`, whose destructor then unmaps it.
FrameCounterFile& FrameCounterFile::operator=(FrameCounterFile&& other) noexcept {
  std::swap(count_, other.count_);
  return *this;
}

FrameCounterFile::~FrameCounterFile() {
  // munmap takes no volatile pointer; the mapping is ours alone.
  if (count_) ::munmap(const_cast<uint64_t*>(count_), sizeof(uint64_t));
}

}  // namespace spin
