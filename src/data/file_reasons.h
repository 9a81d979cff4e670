// Failures of the file system in plain words, for the screen and for the
// messages of the puzzle-file tools. Each reason is a phrase without a final
// stop, so that a caller can put it into its own sentence.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace spin {

// Why a write, a sync or a cut of a file failed ("the disk is full").
std::string FailureReason(int error);

// What `name` is when it is not an ordinary file: "SPINWORD.DAT is a folder,
// not a file", "... is a socket, not a file" and so on.
std::string NotAFileReason(std::string_view name, mode_t mode);

// Why `file` could not be opened, from the error of the open and a look at
// the path: "CHAMP.DAT cannot be reached: a folder on its path may not be
// entered", "... cannot be read: permission to read it was refused", "... is
// a socket, not a file". `forWriting` says whether the open asked to write,
// so that a refusal names the right permission.
std::string OpenFailureReason(const std::filesystem::path& file, int error, bool forWriting);

// "" when `file` exists or is simply missing; otherwise why it cannot be
// reached (a folder on its path that may not be entered, a loop of symbolic
// links, a part of the path that is not a folder), as a whole sentence.
std::string UnreachableFileSentence(const std::filesystem::path& file);

}  // namespace spin
