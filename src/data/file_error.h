// A failed file operation as a value, and its words. Every message about a
// failed file operation takes its words from FileErrorText: "the disk is
// full", "permission to read it was refused", "CHAMP.DAT is a folder, not a
// file". Each is a phrase without a final stop, for the program's messages
// to put into their own sentences.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace spin {

// What was being done when the file system refused: the same error means
// something else for each ("permission ... refused" names the permission
// that was missing, and for a file that was to be made, the folder's).
enum class FileAction {
  Read,    // reading a file, or opening it to read
  Write,   // writing a file, or opening it to write
  Create,  // making a new file in a folder
  Reach,   // following a path to its file or folder
  Run,     // starting a program from its file
};

// What was done, to which file, and the system's error number (errno).
struct FileError {
  FileAction action = FileAction::Write;
  // The file as the message names it ("CHAMP.DAT", a path as given), or ""
  // where the sentence around the words names it already ("cannot write
  // shot.png: it is a folder").
  std::string file;
  int error = 0;
};

// The error in plain words.
std::string FileErrorText(const FileError& failure);

// Whether `error` says the path could not be followed (a folder on it that
// may not be entered, a loop of links, a part that is no folder, a path too
// long), rather than anything about the file at its end.
bool IsReachFailure(int error);

// What `name` is when it is not an ordinary file: "SPINWORD.DAT is a folder,
// not a file", "... is a socket, not a file" and so on.
std::string NotAFileReason(std::string_view name, mode_t mode);

// Why a data file that is a symbolic link is not used: SPINWORD opens its
// data files without following links, so that a link put in the data folder
// cannot send a write to another file. "CHAMP.DAT is a symbolic link, ...".
std::string SymbolicLinkReason(std::string_view name);

// Why `file` could not be opened for `action` (Read or Write), from the
// error of the open and a look at the path: SymbolicLinkReason for a link,
// "CHAMP.DAT cannot be reached: a folder on its path may not be entered",
// "... cannot be read: permission to read it was refused", "... is a socket,
// not a file". An open to write that is refused names the permission that
// was missing.
std::string OpenFailureReason(const std::filesystem::path& file, int error, FileAction action);

// "" when `file` exists or is simply missing; otherwise why it cannot be
// used (a symbolic link) or reached (a folder on its path that may not be
// entered, a loop of symbolic links, a part of the path that is not a
// folder), as a whole sentence.
std::string UnreachableFileSentence(const std::filesystem::path& file);

}  // namespace spin
