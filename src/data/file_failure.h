// A failure of the file system in plain words ("the disk is full"), a phrase
// without a final stop, for the program's messages to put into their own
// sentences. Every message about a failed file operation takes its words
// from here.
#pragma once

#include <string>

namespace spin {

// What was being done when the file system refused: the same error means
// something else for each ("permission ... refused" names the permission
// that was missing, and for a file that was to be made, the folder's).
enum class FileAction {
  Read,    // reading a file, or opening it to read
  Write,   // writing a file, or opening it to write
  Create,  // making a new file in a folder
  Reach,   // following a path to its file or folder
};

std::string FileFailure(int error, FileAction action = FileAction::Write);

// Whether `error` says the path could not be followed (a folder on it that
// may not be entered, a loop of links, a part that is no folder, a path too
// long), rather than anything about the file at its end.
bool IsReachFailure(int error);

}  // namespace spin
