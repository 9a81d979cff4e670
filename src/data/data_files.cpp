/*
 * Locates, opens and reads the two data files, and tells whether a path about to be written would
 * land on one of them. Every open goes through OpenDataFile, which adds flags that refuse a link
 * in the file's place, do not wait on a pipe and close the descriptor on exec. ReadWholeDataFile
 * builds on it: an open failure becomes a FileError with no file name, and the bytes read are
 * capped at the kind's limit. TakesPlaceOfDataFile follows links itself, then compares device and
 * inode numbers with each guarded folder's data files. It also compares the target's folder, and
 * its name with letter case ignored, so a file not yet made is caught too.
 */
#include "data/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "machine/printable.h"

namespace spin {

namespace {

// The folder a file goes into.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  // A bare name such as "shot.png" has an empty parent; "." stands for the current folder, so stat
  // and the joins in TakesPlaceOfDataFile still get a usable path.
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Two stat results name one file when both device and inode match, whatever path or hard link
// reached them.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameNameAsideFromCase(const std::string& a, const std::string& b) {
  // The four-iterator std::equal compares lengths too, so "champ.dat" matches CHAMP.DAT but
  // "champ.da" does not; the cast keeps bytes above 127 from reaching tolower as negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::filesystem::path PuzzleFileIn(const std::filesystem::path& folder) {
  return folder / kPuzzleFileName;
}

std::filesystem::path ChampionsFileIn(const std::filesystem::path& folder) {
  return folder / kChampionsFileName;
}

bool NameTaken(const std::filesystem::path& path) {
  struct stat st {};
  // lstat rather than stat, so a link whose target is missing still counts as taken.
  return ::lstat(path.c_str(), &st) == 0;
}

FileDescriptor OpenDataFile(const std::filesystem::path& file, int access, mode_t mode) {
  return FileDescriptor::Open(file, access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, mode);
}

Expected<std::string, FileError> ReadWholeDataFile(const std::filesystem::path& file,
                                                   uint64_t maxBytes) {
  const auto failed = [](FileError failure) { return Unexpected(std::move(failure)); };
  FileDescriptor fd = OpenDataFile(file, O_RDONLY);
  if (!fd) {
    // errno is saved at once, since the calls that follow may change it.
    const int error = errno;
    // A missing file gets its own problem without a look at the path, so callers can tell it from
    // every other failure.
    if (error == ENOENT)
      return failed({.action = FileAction::Read, .error = error, .problem = FileProblem::Missing});
    FileError failure = OpenFailure(file, error, FileAction::Read);
    // Beyond a link, the system's words say it.
    if (failure.problem != FileProblem::SymbolicLink)
      failure = {.action = FileAction::Read, .error = error};
    // OpenFailure names the file; clearing the name makes the words say "it".
    failure.file.clear();
    return failed(std::move(failure));
  }
  struct stat st {};
  // fstat on the open descriptor checks the very file that was opened, not whatever the name
  // points at by now.
  if (::fstat(fd.get(), &st) != 0) return failed({.action = FileAction::Read, .error = errno});
  if (!S_ISREG(st.st_mode))
    return failed(
        {.action = FileAction::Read, .problem = FileProblem::NotAFile, .mode = st.st_mode});
  const FileError tooLarge{
      .action = FileAction::Read, .problem = FileProblem::TooLarge, .size = maxBytes};
  // The size the file reports is checked first, so a plainly oversized file is refused without
  // reading any of it.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return failed(tooLarge);
  // The file may have grown since: no more than one byte past the limit is read.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // room never reaches zero, because the loop returns as soon as the size passes maxBytes. With
    // maxBytes 10 and 8 bytes held, at most 3 are asked for; getting all 3 makes 11 and returns
    // TooLarge.
    const size_t room = maxBytes + 1 - bytes.size();
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, room));
    // An interrupted read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed({.action = FileAction::Read, .error = errno});
    // End of file within the limit: the bytes held are the whole file.
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > maxBytes) return failed(tooLarge);
  }
  return bytes;
}

const DataFileKind* DataFileNamed(std::string_view name) {
  // An exact, case-sensitive match against each kind's name.
  for (const DataFileKind& kind : kDataFiles)
    if (name == kind.name) return &kind;
  return nullptr;
}

std::string TakesPlaceOfDataFile(const std::filesystem::path& file,
                                 std::span<const GuardedFolder> folders) {
  // A file written through a link lands where the link leads, existing or not.
  std::filesystem::path target = file;
  std::error_code ec;
  // Links are followed by hand, at most 40 hops, and a relative target is taken from the link's
  // own folder. If reading a link fails, the last path reached is the one checked.
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(target, ec); ++hop) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : FolderOf(target) / next;
  }
  struct stat at {};
  struct stat targetFolder {};
  // exists is false while the target has not been made yet; only the folder test below can catch
  // that case.
  const bool exists = ::stat(target.c_str(), &at) == 0;
  const bool folderExists = ::stat(FolderOf(target).c_str(), &targetFolder) == 0;
  for (const GuardedFolder& folder : folders) {
    struct stat guarded {};
    const bool guardedExists = ::stat(folder.path.c_str(), &guarded) == 0;
    for (const DataFileKind& kind : kDataFiles) {
      struct stat data {};
      // A match is either the target already being one of this folder's data files, by device and
      // inode so any path or hard link counts, or a target that would be made in this very folder
      // under a data file's name, letter case aside.
      const bool same =
          (exists && ::stat((folder.path / kind.name).c_str(), &data) == 0 && SameFile(at, data)) ||
          (folderExists && guardedExists && SameFile(targetFolder, guarded) &&
           SameNameAsideFromCase(target.filename().string(), kind.name));
      if (same)
        return "cannot write " + Printable(file.string(), 160) + ": it would take the place of " +
               kind.name + " in " + folder.called;
    }
  }
  // An empty string means no data file is at risk.
  return {};
}

}  // namespace spin
