#include "data/data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "machine/printable.h"

namespace spin {

namespace {

// The folder a file goes into.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameNameAsideFromCase(const std::string& a, const std::string& b) {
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

const DataFileKind* DataFileNamed(std::string_view name) {
  for (const DataFileKind& kind : kDataFiles)
    if (name == kind.name) return &kind;
  return nullptr;
}

std::string TakesPlaceOfDataFile(const std::filesystem::path& file,
                                 std::span<const GuardedFolder> folders) {
  // A file written through a link lands where the link leads, existing or not.
  std::filesystem::path target = file;
  std::error_code ec;
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(target, ec); ++hop) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : FolderOf(target) / next;
  }
  struct stat at {};
  struct stat targetFolder {};
  const bool exists = ::stat(target.c_str(), &at) == 0;
  const bool folderExists = ::stat(FolderOf(target).c_str(), &targetFolder) == 0;
  for (const GuardedFolder& folder : folders) {
    struct stat guarded {};
    const bool guardedExists = ::stat(folder.path.c_str(), &guarded) == 0;
    for (const DataFileKind& kind : kDataFiles) {
      struct stat data {};
      const bool same =
          (exists && ::stat((folder.path / kind.name).c_str(), &data) == 0 && SameFile(at, data)) ||
          (folderExists && guardedExists && SameFile(targetFolder, guarded) &&
           SameNameAsideFromCase(target.filename().string(), kind.name));
      if (same)
        return "cannot write " + Printable(file.string(), 160) + ": it would take the place of " +
               kind.name + " in " + folder.called;
    }
  }
  return {};
}

}  // namespace spin
