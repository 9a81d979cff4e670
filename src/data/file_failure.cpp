/*
 * Words a system error number for the action that met it, as a phrase without a final stop, and
 * tells which errors belong to following a path rather than to the file at its end. FileFailure
 * takes only the number and the action, with no file name, so each phrase speaks of the file as
 * "it".
 */
#include "data/file_failure.h"

#include <cerrno>
#include <cstring>

namespace spin {

std::string FileFailure(int error, FileAction action) {
  // For Run, which neither inner switch lists, and for any error not listed, the words are
  // strerror's.
  switch (error) {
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
      }
      break;
    case EROFS: return "the disk is read-only";
    case ENOENT:
      switch (action) {
        case FileAction::Read: return "there is no such file";
        case FileAction::Write:
        case FileAction::Create: return "the folder does not exist";
        case FileAction::Reach: return "a folder on its path does not exist";
      }
      break;
    case ENOTDIR: return "a part of its path is not a folder";
    case ENAMETOOLONG: return "its path is longer than the system allows";
    case EISDIR: return "it is a folder";
    case EIO: return "the disk reported an input/output error";
    case ELOOP: return "its name leads round a loop of symbolic links";
    case ENXIO:
    case ENODEV: return "it is a device or socket, not a file";
    default: break;
  }
  return std::strerror(error);
}

// EACCES and EPERM count as reach failures here, though the same numbers can also come from a
// refusal on the file itself.
bool IsReachFailure(int error) {
  return error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR ||
         error == ENAMETOOLONG;
}

}  // namespace spin
