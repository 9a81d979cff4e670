/*
 * Turns an errno value from a failed file operation into a short English reason: one wording for
 * each common cause, and the C library's own text for any other code.
 */
#include "platform/file_failure.h"

#include <cerrno>
#include <cstring>

namespace spin {

std::string FileFailure(int error) {
  switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file has reached the largest size allowed";
    // EACCES and EPERM share one message, so either refusal reads the same.
    case EACCES:
    case EPERM: return "permission to write there was refused";
    case EROFS: return "the disk is read-only";
    case ENOENT: return "the folder does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "it is a folder";
    case EIO: return "the disk reported an input/output error";
    case ELOOP: return "a loop of symbolic links is in the way";
    case ENAMETOOLONG: return "the name or the path is too long";
    case ENXIO:
    case ENODEV: return "it is a device or socket, not a file";
    // Codes without a case of their own fall back to std::strerror.
    default: return std::strerror(error);
  }
}

}  // namespace spin
