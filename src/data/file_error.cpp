#include "data/file_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace spin {

namespace {

// Why a path cannot be followed to its file, or "" for errors of another kind.
std::string ReachReason(int error) {
  return IsReachFailure(error) ? FileErrorText({FileAction::Reach, "", error}) : std::string();
}

// Whether the effective user may `mode` (R_OK, W_OK) the file.
bool Allowed(const std::filesystem::path& file, int mode) {
  return ::faccessat(AT_FDCWD, file.c_str(), mode, AT_EACCESS) == 0;
}

}  // namespace

std::string FileErrorText(const FileError& failure) {
  const FileAction action = failure.action;
  switch (failure.error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file has reached the largest size allowed";
    case EACCES:
    case EPERM:
      switch (action) {
        case FileAction::Read: return "permission to read it was refused";
        case FileAction::Write: return "permission to write there was refused";
        case FileAction::Create: return "the folder may not be written to";
        case FileAction::Reach: return "a folder on its path may not be entered";
        case FileAction::Run: return "permission to run it was refused";
      }
      break;
    case EROFS: return "the disk is read-only";
    case ENOENT:
      switch (action) {
        case FileAction::Read:
        case FileAction::Run: return "there is no such file";
        case FileAction::Write:
        case FileAction::Create: return "the folder does not exist";
        case FileAction::Reach: return "a folder on its path does not exist";
      }
      break;
    case ENOTDIR: return "a part of its path is not a folder";
    case ENAMETOOLONG: return "its path is longer than the system allows";
    case EISDIR:
      return failure.file.empty() ? "it is a folder" : failure.file + " is a folder, not a file";
    case EIO: return "the disk reported an input/output error";
    case EBUSY: return "it is in use by another program";
    case ELOOP: return "its name leads round a loop of symbolic links";
    case ENXIO:
    case ENODEV: return "it is a device or socket, not a file";
    default: break;
  }
  return std::strerror(failure.error);
}

bool IsReachFailure(int error) {
  return error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR ||
         error == ENAMETOOLONG;
}

std::string NotAFileReason(std::string_view name, mode_t mode) {
  const std::string n(name);
  if (S_ISDIR(mode)) return n + " is a folder, not a file";
  if (S_ISSOCK(mode)) return n + " is a socket, not a file";
  if (S_ISFIFO(mode)) return n + " is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return n + " is a device, not a file";
  return n + " is not an ordinary file";
}

std::string SymbolicLinkReason(std::string_view name) {
  return std::string(name) +
         " is a symbolic link, and SPINWORD does not follow links to its data files: put the "
         "file itself there";
}

namespace {

bool IsSymbolicLink(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string OpenFailureReason(const std::filesystem::path& file, int error, FileAction action) {
  const std::string name = file.filename().string();
  // Opened without following links: a link is refused whatever it leads to.
  if (IsSymbolicLink(file)) return SymbolicLinkReason(name);
  struct stat st {};
  const bool reached = ::stat(file.c_str(), &st) == 0;
  const int statError = reached ? 0 : errno;
  if (!reached) {
    if (std::string why = ReachReason(statError); !why.empty())
      return name + " cannot be reached: " + why;
    if (statError == ENOENT) {
      std::error_code ec;
      if (!std::filesystem::is_directory(file.parent_path().empty() ? "." : file.parent_path(), ec))
        return "the folder does not exist";
      // Missing, and the open that would have made it was refused: the
      // folder is the cause.
      if (error != ENOENT)
        return name + " does not exist and cannot be made: " +
               FileErrorText({FileAction::Create, "", error});
      return name + " does not exist";
    }
  } else if (!S_ISREG(st.st_mode)) {
    return NotAFileReason(name, st.st_mode);
  }
  if (error == EACCES || error == EPERM) {
    // An open to write needs reading too: the refusal names what was missing.
    if (action != FileAction::Write || (reached && !Allowed(file, R_OK)))
      return name + " cannot be read: " + FileErrorText({FileAction::Read, "", error});
    return name + " cannot be written: " + FileErrorText({FileAction::Write, "", error});
  }
  if (std::string why = ReachReason(error); !why.empty())
    return name + " cannot be reached: " + why;
  return FileErrorText({action, name, error});
}

std::string UnreachableFileSentence(const std::filesystem::path& file) {
  if (IsSymbolicLink(file)) return SymbolicLinkReason(file.filename().string()) + ".";
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 || errno == ENOENT) return {};
  const int error = errno;
  std::string why = ReachReason(error);
  const std::string name = file.filename().string();
  if (why.empty()) why = FileErrorText({FileAction::Reach, name, error});
  return name + " cannot be reached: " + why + ".";
}

}  // namespace spin
