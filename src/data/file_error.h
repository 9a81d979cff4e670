// A failed file operation as a value, and its words. The data layer and
// the file code above it return a FileError; only the edge that shows it (a
// screen, the command line, the page) words it, and always with
// FileErrorText: "the disk is full", "permission to read it was refused",
// "CHAMP.DAT is a folder, not a file". Each is a phrase without a final
// stop, for the program's messages to put into their own sentences.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "data/expected.h"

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

// What stood in the way, where the system's error number does not say it
// all, or where no system call failed.
enum class FileProblem {
  System,  // the system refused: `error` says why
  // Found by a look at the path after an open failed (OpenFailure):
  SymbolicLink,  // a link in the file's place; data files are opened without following links
  Unreachable,   // a folder on its path may not be entered, a loop of links... (`error`)
  NoFolder,      // the folder it would be in does not exist
  Missing,       // there is no such file
  CannotBeMade,  // missing, and the open that would have made it was refused (`error`)
  NotAFile,      // a folder, a socket, a named pipe, a device (`mode` says which)
  ReadRefused,   // permission to read it was refused (`error`)
  WriteRefused,  // permission to write it was refused (`error`)
  TooLarge,      // larger than the `size` bytes the game takes
  // The data files' own:
  InUse,             // another SPINWORD edits it or imports into it: its lock is held
  FolderInUse,       // another SPINWORD imports into its folder
  KeptReplacing,     // other programs kept replacing it while it was opened
  TooManyPuzzles,    // more records (`size`) than the 16-bit count can number
  CannotImportInto,  // an import's file is there but may not be written
  ReadOnly,          // a change asked of a file opened for reading only
  NotOpen,           // an operation asked of a file that is not open
  MadeDuringImport,  // another program made it while an import ran, where there was none
  // Replaced by its new file, but the folder that holds the change could not
  // be synced (`error`; `action` Read where the folder could not be opened
  // for it): the change may be lost, and on the page is not stored.
  NotLasting,
  // Changes another program made under the editor, which ignores its lock
  // (FileError::ChangedElsewhere):
  RemovedUnderEditor,
  UnreachableUnderEditor,
  ReplacedUnderEditor,
  ResizedUnderEditor,
  WrittenUnderEditor,
};

// What was done, to which file, and what stood in the way.
struct FileError {
  FileAction action = FileAction::Write;
  // The file as the message names it ("CHAMP.DAT", a path as given), or ""
  // where the sentence around the words names it already ("cannot write
  // shot.png: it is a folder").
  std::string file{};
  int error = 0;  // the system's error number (errno), where there is one
  FileProblem problem = FileProblem::System;
  mode_t mode = 0;    // NotAFile: what it is
  uint64_t size = 0;  // TooManyPuzzles: the records it holds; TooLarge: the most bytes taken
  // It was being opened for a use that cannot go on without it (the game,
  // the editor, an import or an export): the words are a sentence of their
  // own, "SPINWORD.DAT could not be opened: ...", unless they already say
  // what keeps the file from being used ("SPINWORD.DAT is in use: ...").
  bool opening = false;

  // Whether another program changed the file under the editor, which then
  // reads it again rather than write over the change.
  bool ChangedElsewhere() const;
};

// The error in plain words, a phrase without a final stop.
std::string FileErrorText(const FileError& failure);
// The same as a sentence that stands alone on a screen: its first letter a
// capital, a stop at the end.
std::string FileErrorSentence(const FileError& failure);

// A path as a message shows it: bytes that are not printable escaped, and
// no longer than a message takes.
std::string Shown(const std::filesystem::path& path);

// Whether `error` says the path could not be followed (a folder on it that
// may not be entered, a loop of links, a part that is no folder, a path too
// long), rather than anything about the file at its end.
bool IsReachFailure(int error);

// Why `file` could not be opened for `action` (Read or Write), from the
// error of the open and a look at the path: a symbolic link (whatever it
// leads to: data files are opened without following links), a path that
// cannot be followed, a missing file or folder, something other than a
// file, a permission that was missing. The file is named by its name.
FileError OpenFailure(const std::filesystem::path& file, int error, FileAction action);

// Nothing when `file` exists or is simply missing; otherwise why it cannot
// be used (a symbolic link) or reached (a folder on its path that may not
// be entered, a loop of symbolic links, a part of the path that is not a
// folder).
std::optional<FileError> UnreachableFile(const std::filesystem::path& file);

}  // namespace spin
