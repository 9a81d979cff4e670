#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "entry/command_line.h"

namespace {

// Descriptors 0, 1 and 2 are open before anything else is: a program started
// with one of them closed gets it back from its next open, and text meant for
// the terminal would then be written into SPINWORD.DAT. A closed one is
// opened on /dev/null.
bool OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null != fd) return false;  // the lowest free descriptor is this one
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenStandardDescriptors()) return 2;
  return spin::Main(argc, argv);
}
