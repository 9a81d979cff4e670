/*
 * Turns a FileError into words, and builds FileErrors from a failed open by looking at the path
 * afterwards. FileErrorText asks ProblemText for the phrase. For System, ProblemText falls to
 * SystemText, which is keyed on errno and the action. FileErrorText then puts "could not be
 * opened" in front when the error arose while opening and the phrase does not already say what
 * stands in the way. OpenFailure and UnreachableFile lstat and stat the path to tell a link, an
 * unreachable path, a missing file or folder, or something that is not a file apart from a plain
 * refusal of permission.
 */
#include "data/file_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "data/puzzle_file.h"
#include "machine/printable.h"

namespace spin {

namespace {

// What the system's error means for what was being done.
std::string SystemText(FileAction action, const std::string& file, int error) {
  // Only EACCES, EPERM and ENOENT depend on the action; any error not listed falls to strerror's
  // text.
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
    // With no file named, the phrase says "it", so it fits a sentence that has named the file
    // already.
    case EISDIR: return file.empty() ? "it is a folder" : file + " is a folder, not a file";
    case EIO: return "the disk reported an input/output error";
    case EBUSY: return "it is in use by another program";
    case ELOOP: return "its name leads round a loop of symbolic links";
    case ENXIO:
    case ENODEV: return "it is a device or socket, not a file";
    default: break;
  }
  return std::strerror(error);
}

// Picks the kind from the file-type bits of a stat mode; a mode of 0, the FileError default, falls
// through to the last line.
std::string NotAFileText(const std::string& subject, mode_t mode) {
  if (S_ISDIR(mode)) return subject + " is a folder, not a file";
  if (S_ISSOCK(mode)) return subject + " is a socket, not a file";
  if (S_ISFIFO(mode)) return subject + " is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return subject + " is a device, not a file";
  return subject + " is not an ordinary file";
}

// The words of what stood in the way, without what was being done.
std::string ProblemText(const FileError& f) {
  // An empty file name reads as "it".
  const std::string it = f.file.empty() ? "it" : f.file;
  switch (f.problem) {
    case FileProblem::System: return SystemText(f.action, f.file, f.error);
    case FileProblem::SymbolicLink:
      return it +
             " is a symbolic link, and SPINWORD does not follow links to its data files: put the "
             "file itself there";
    case FileProblem::Unreachable:
      // The cause is worded with an empty name, so the file is not named twice in one phrase.
      return it + " cannot be reached: " + SystemText(FileAction::Reach, "", f.error);
    case FileProblem::NoFolder: return "the folder does not exist";
    case FileProblem::Missing: return it + " does not exist";
    case FileProblem::CannotBeMade:
      return it +
             " does not exist and cannot be made: " + SystemText(FileAction::Create, "", f.error);
    case FileProblem::NotAFile: return NotAFileText(it, f.mode);
    case FileProblem::ReadRefused:
      return it + " cannot be read: " + SystemText(FileAction::Read, "", f.error);
    case FileProblem::WriteRefused:
      return it + " cannot be written: " + SystemText(FileAction::Write, "", f.error);
    case FileProblem::TooLarge:
      return it + " is larger than the " + std::to_string(f.size) + " bytes the game takes";
    case FileProblem::InUse:
      return it + " is in use: another SPINWORD is editing it or importing into it";
    case FileProblem::FolderInUse:
      return it + " is in use: another SPINWORD is importing into its folder";
    // In a sentence that has named the file already, it is "it".
    case FileProblem::KeptReplacing:
      return "other programs kept replacing " + (f.opening ? std::string("it") : it);
    case FileProblem::TooManyPuzzles:
      // Here size holds a count of puzzles, not bytes.
      return it + " holds " + std::to_string(f.size) + " puzzles, more than the " +
             std::to_string(kMaxPuzzles) + " SPINWORD can use";
    case FileProblem::CannotImportInto:
      return it + " is read-only: nothing can be imported into it";
    case FileProblem::ReadOnly: return "the puzzle file is read-only";
    case FileProblem::NotOpen:
      return f.action == FileAction::Read ? "the puzzle file is not open"
                                          : "the puzzle file is not open for writing";
    case FileProblem::MadeDuringImport:
      return "another program made " + it + " while the import ran";
    case FileProblem::NotLasting:
      // action chooses both halves: Read means the folder could not be opened and anything else
      // that the sync failed, and the same action picks SystemText's words for the error.
      return it + " now holds the new puzzles, but they may not last: its folder could not be " +
             (f.action == FileAction::Read ? "opened to store the change: "
                                           : "synced to store the change: ") +
             SystemText(f.action, "", f.error);
    case FileProblem::RemovedUnderEditor:
      return "another program removed " + it + " under the editor";
    case FileProblem::UnreachableUnderEditor:
      return it + " can no longer be reached where the editor found it";
    case FileProblem::ReplacedUnderEditor:
      return "another program replaced " + it + " under the editor";
    case FileProblem::ResizedUnderEditor:
      return "another program changed the length of " + it + " under the editor";
    case FileProblem::WrittenUnderEditor:
      return "another program wrote into " + it + " under the editor";
  }
  // Reached only for a problem value outside the enum.
  return SystemText(f.action, f.file, f.error);
}

// Whether the words name the file and say what keeps it from being used,
// so that a failed open needs no "could not be opened" before them.
bool SaysWhatStandsInTheWay(FileProblem problem) {
  // Missing is not among these, so an opening failure of a missing file reads "SPINWORD.DAT could
  // not be opened: SPINWORD.DAT does not exist".
  switch (problem) {
    case FileProblem::SymbolicLink:
    case FileProblem::Unreachable:
    case FileProblem::ReadRefused:
    case FileProblem::WriteRefused:
    case FileProblem::InUse:
    case FileProblem::FolderInUse:
    case FileProblem::TooManyPuzzles:
    case FileProblem::CannotImportInto: return true;
    default: return false;
  }
}

// Whether the effective user may `mode` (R_OK, W_OK) the file.
bool Allowed(const std::filesystem::path& file, int mode) {
  // AT_EACCESS checks as the effective user and group, where plain access(2) uses the real ones.
  return ::faccessat(AT_FDCWD, file.c_str(), mode, AT_EACCESS) == 0;
}

bool IsSymbolicLink(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool FileError::ChangedElsewhere() const {
  switch (problem) {
    case FileProblem::RemovedUnderEditor:
    case FileProblem::UnreachableUnderEditor:
    case FileProblem::ReplacedUnderEditor:
    case FileProblem::ResizedUnderEditor:
    case FileProblem::WrittenUnderEditor: return true;
    default: return false;
  }
}

std::string FileErrorText(const FileError& failure) {
  std::string text = ProblemText(failure);
  // With a problem such as InUse, "CHAMP.DAT is in use: ..." stands alone; with any other problem,
  // the file's name and "could not be opened" go in front.
  if (failure.opening && !SaysWhatStandsInTheWay(failure.problem))
    return failure.file + " could not be opened: " + text;
  return text;
}

std::string FileErrorSentence(const FileError& failure) {
  std::string sentence = FileErrorText(failure) + ".";
  // Only the first byte is raised, so "the disk is full" becomes "The disk is full."; the string
  // cannot be empty because the stop was just added.
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  return sentence;
}

std::string Shown(const std::filesystem::path& path) { return Printable(path.string(), 160); }

// These errors come from the folders on the path or from its length, not from the file at its end.
bool IsReachFailure(int error) {
  return error == EACCES || error == EPERM || error == ELOOP || error == ENOTDIR ||
         error == ENAMETOOLONG;
}

FileError OpenFailure(const std::filesystem::path& file, int error, FileAction action) {
  // Only the last part of the path is kept, as the name the words use.
  FileError failure{.action = action, .file = file.filename().string(), .error = error};
  const auto found = [&](FileProblem problem) {
    failure.problem = problem;
    return failure;
  };
  // Opened without following links: a link is refused whatever it leads to.
  if (IsSymbolicLink(file)) return found(FileProblem::SymbolicLink);
  struct stat st {};
  // stat follows links, but a link in the file's place was ruled out just above, so this looks at
  // the file itself or at why its path fails.
  const bool reached = ::stat(file.c_str(), &st) == 0;
  if (!reached) {
    const int statError = errno;
    if (IsReachFailure(statError)) {
      failure.error = statError;
      return found(FileProblem::Unreachable);
    }
    // When stat finds nothing, the open's own error decides. ENOENT means the open was not asked
    // to make the file. Any other error, such as EACCES under O_CREAT, blames the folder.
    if (statError == ENOENT) {
      std::error_code ec;
      // An empty parent means the current folder.
      if (!std::filesystem::is_directory(file.parent_path().empty() ? "." : file.parent_path(), ec))
        return found(FileProblem::NoFolder);
      // Missing, and the open that would have made it was refused: the
      // folder is the cause.
      return found(error != ENOENT ? FileProblem::CannotBeMade : FileProblem::Missing);
    }
  } else if (!S_ISREG(st.st_mode)) {
    // The mode is kept so the words can say folder, socket, named pipe or device.
    failure.mode = st.st_mode;
    return found(FileProblem::NotAFile);
  }
  // Reached when the file is an ordinary file, or when stat failed with an error other than ENOENT
  // or a reach failure. Any action but Write gives ReadRefused. A Write gives WriteRefused unless
  // the effective user may not even read the file.
  if (error == EACCES || error == EPERM) {
    // An open to write needs reading too: the refusal names what was missing.
    if (action != FileAction::Write || (reached && !Allowed(file, R_OK)))
      return found(FileProblem::ReadRefused);
    return found(FileProblem::WriteRefused);
  }
  // A reach error from the open, such as ELOOP, is still Unreachable even when stat succeeded;
  // anything else stays System with the open's error.
  if (IsReachFailure(error)) return found(FileProblem::Unreachable);
  return failure;
}

std::optional<FileError> UnreachableFile(const std::filesystem::path& file) {
  // error stays 0 for a link, since no call failed.
  FileError failure{.action = FileAction::Reach, .file = file.filename().string()};
  if (IsSymbolicLink(file)) {
    failure.problem = FileProblem::SymbolicLink;
    return failure;
  }
  struct stat st {};
  // errno still holds stat's error here, because stat is the only call since the test.
  if (::stat(file.c_str(), &st) == 0 || errno == ENOENT) return std::nullopt;
  failure.error = errno;
  failure.problem = FileProblem::Unreachable;
  return failure;
}

}  // namespace spin
