#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

#include "shell/command_line.h"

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
  // What the program cannot go on from (the memory used up, say) ends it
  // with a plain message rather than an abort.
  try {
    return spin::Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("spinword: out of memory; stopped\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "spinword: stopped by an unexpected failure: %s\n", e.what());
  } catch (...) {
    std::fputs("spinword: stopped by an unexpected failure\n", stderr);
  }
  return 1;
}
