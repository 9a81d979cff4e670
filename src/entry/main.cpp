// The two programs. `spinword` does everything but the window and is linked
// without SDL, so that a headless run, the puzzle-file tools, --help and
// --version load none of SDL's libraries; asked for the window, it becomes
// `spinword-window` (the same file built with SPINWORD_WINDOW), found beside
// it and given the same command line, which opens the window as it is.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "entry/command_line.h"

#ifdef SPINWORD_WINDOW
#include "frontends/window/window_run.h"
#else
#include <iostream>
#include <system_error>

#include "data/file_error.h"
#include "machine/printable.h"
#endif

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

#ifdef SPINWORD_WINDOW

spin::ExitStatus StartWindow(char**, const std::filesystem::path& dir,
                             const spin::WindowOptions& options) {
  return spin::RunWindow(dir, options);
}

#else

// The window program's name: in the folder of this one, or where an
// install puts the programs it runs for itself (libexec/spinword).
constexpr const char* kWindowProgram = "spinword-window";

// Replaces this program with the window's; returns only when it cannot.
spin::ExitStatus StartWindow(char** argv, const std::filesystem::path&,
                             const spin::WindowOptions&) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path places[] = {
      self.parent_path() / kWindowProgram,
      (self.parent_path() / SPINWORD_HELPERS_FROM_PROGRAM / kWindowProgram).lexically_normal()};
  // A place with no such file gives way to the next; the message names the
  // first place, or the one whose program failed otherwise.
  std::filesystem::path window = places[0];
  int err = ec.value();
  for (const std::filesystem::path& place : places) {
    if (ec) break;
    ::execv(place.c_str(), argv);
    if (errno == ENOENT || errno == ENOTDIR) continue;
    err = errno;
    window = place;
    break;
  }
  if (!ec && err == 0) err = ENOENT;
  std::cerr << "spinword: cannot open the window: its program "
            << (ec ? std::string(kWindowProgram) : spin::Printable(window.string(), 160))
            << " cannot be started: " << spin::FileErrorText({spin::FileAction::Run, "", err})
            << "\n";
  return spin::ExitStatus::Failed;
}

#endif

}  // namespace

int main(int argc, char** argv) {
  spin::ClosedAtStart closed;
  if (!OpenStandardDescriptors(closed)) return spin::ExitCode(spin::ExitStatus::CannotStart);
  // A file that may grow no further (a limit on file sizes) is a write that
  // fails, said in the program's words, as a full disk is; not the end of
  // the program, or of a game whose recording it is.
  ::signal(SIGXFSZ, SIG_IGN);
  // What the program cannot go on from (the memory used up, say) ends it
  // with a plain message rather than an abort.
  try {
    return spin::ExitCode(spin::Main(argc, argv, StartWindow, closed));
  } catch (const std::bad_alloc&) {
    std::fputs("spinword: out of memory; stopped\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "spinword: stopped by an unexpected failure: %s\n", e.what());
  } catch (...) {
    std::fputs("spinword: stopped by an unexpected failure\n", stderr);
  }
  return spin::ExitCode(spin::ExitStatus::Failed);
}
