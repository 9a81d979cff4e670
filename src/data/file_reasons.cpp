/*
 * Turns the error number of a failed file operation into a phrase for messages, looking at the
 * path itself with stat and lstat to find which part of it was at fault. OpenFailureReason decides
 * in a fixed order: a path that cannot be followed, a missing file, a dangling link, a missing
 * folder, or something other than an ordinary file each wins before the open's own error is
 * considered. Only then does a refusal name the read or write permission. Anything left falls to
 * FailureReason, which words a few errors itself and passes the rest to FileFailure.
 */
#include "data/file_reasons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/file_failure.h"

namespace spin {

namespace {

// Why a path cannot be followed to its file, or "" for errors of another kind.
std::string ReachReason(int error) {
  return IsReachFailure(error) ? FileFailure(error, FileAction::Reach) : std::string();
}

// Whether the effective user may `mode` (R_OK, W_OK) the file.
bool Allowed(const std::filesystem::path& file, int mode) {
  // AT_EACCESS checks against the effective user and group, as open itself does, not the real
  // ones.
  return ::faccessat(AT_FDCWD, file.c_str(), mode, AT_EACCESS) == 0;
}

}  // namespace

std::string FailureReason(int error) {
  switch (error) {
    case EISDIR: return "SPINWORD.DAT is a folder, not a file";
    case EBADF: return "the puzzle file is not open for writing";
    // With no action given, FileFailure treats the error as one from writing.
    default: return FileFailure(error);
  }
}

std::string NotAFileReason(std::string_view name, mode_t mode) {
  const std::string n(name);
  if (S_ISDIR(mode)) return n + " is a folder, not a file";
  if (S_ISSOCK(mode)) return n + " is a socket, not a file";
  if (S_ISFIFO(mode)) return n + " is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return n + " is a device, not a file";
  return n + " is not an ordinary file";
}

std::string OpenFailureReason(const std::filesystem::path& file, int error, bool forWriting) {
  const std::string name = file.filename().string();
  struct stat st {};
  const bool reached = ::stat(file.c_str(), &st) == 0;
  // The stat's error is saved at once, because the later lstat and is_directory calls may
  // overwrite errno.
  const int statError = reached ? 0 : errno;
  if (!reached) {
    if (std::string why = ReachReason(statError); !why.empty())
      return name + " cannot be reached: " + why;
    if (statError == ENOENT) {
      struct stat link {};
      if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return name + " is a symbolic link to a file that does not exist";
      std::error_code ec;
      // A bare file name has an empty parent, so the current folder is checked instead.
      if (!std::filesystem::is_directory(file.parent_path().empty() ? "." : file.parent_path(), ec))
        return "the folder does not exist";
      // Missing, and the open that would have made it was refused: the
      // folder is the cause.
      if (error != ENOENT)
        return name +
               " does not exist and cannot be made: " + FileFailure(error, FileAction::Create);
      return name + " does not exist";
    }
  } else if (!S_ISREG(st.st_mode)) {
    return NotAFileReason(name, st.st_mode);
  }
  // For example, a write-open of a file the user may neither read nor write fails the R_OK check,
  // so the message names reading.
  if (error == EACCES || error == EPERM) {
    // An open to write needs reading too: the refusal names what was missing.
    if (!forWriting || (reached && !Allowed(file, R_OK)))
      return name + " cannot be read: " + FileFailure(error, FileAction::Read);
    return name + " cannot be written: " + FileFailure(error, FileAction::Write);
  }
  if (error == EISDIR) return name + " is a folder, not a file";
  if (std::string why = ReachReason(error); !why.empty())
    return name + " cannot be reached: " + why;
  return FailureReason(error);
}

std::string UnreachableFileSentence(const std::filesystem::path& file) {
  struct stat st {};
  // A file that exists, or one that is simply missing, gives an empty string.
  if (::stat(file.c_str(), &st) == 0 || errno == ENOENT) return {};
  const int error = errno;
  std::string why = ReachReason(error);
  if (why.empty()) why = FailureReason(error);
  return file.filename().string() + " cannot be reached: " + why + ".";
}

}  // namespace spin
