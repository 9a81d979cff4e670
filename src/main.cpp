#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shell/command_line.h"

namespace {

// Descriptors 0, 1 and 2 are open before anything else is: a program started
// with one of them closed gets it back from its next open, and text meant for
// the terminal would then be written into SPINWORD.DAT. A closed one is
// opened on /dev/null, and noted: an export into a closed output fails.
bool OpenStandardDescriptors(spin::ClosedAtStart& closed) {
  bool* const noted[] = {&closed.input, &closed.output, &closed.errors};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null != fd) return false;  // the lowest free descriptor is this one
    *noted[fd] = true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  spin::ClosedAtStart closed;
  if (!OpenStandardDescriptors(closed)) return 2;
  return spin::Main(argc, argv, closed);
}
