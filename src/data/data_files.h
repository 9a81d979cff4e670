// The two data files of a folder: their names, where they are, the most each
// may hold, and the one check that keeps every file the program writes (a
// recording, a dump, a snapshot) off them: written in their place it would
// go round the editor's lock, or end the player's puzzles and top ten.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "data/champions.h"
#include "data/expected.h"
#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "data/puzzle_file.h"

namespace spin {

// The puzzles and the top ten, by the names the program gives them in its
// data folder.
inline constexpr const char* kPuzzleFileName = "SPINWORD.DAT";
inline constexpr const char* kChampionsFileName = "CHAMP.DAT";

// Where each is in `folder`.
std::filesystem::path PuzzleFileIn(const std::filesystem::path& folder);
std::filesystem::path ChampionsFileIn(const std::filesystem::path& folder);

struct DataFileKind {
  const char* name;
  // The most the game takes: a longer puzzle file counts more than 32767
  // puzzles (its length is rounded to whole records: 29 bytes more round
  // down, 30 up, 32767 being odd); the top ten's eleventh record is the last.
  uint64_t maxBytes;
};
inline constexpr DataFileKind kDataFiles[] = {
    {kPuzzleFileName, uint64_t{kMaxPuzzles} * kPuzzleRecordSize + kPuzzleRecordSize / 2 - 1},
    {kChampionsFileName, uint64_t{kChampionRecords} * kChampionRecordSize},
};

// Whether anything is called `path`: a file, a folder, even a link that
// leads nowhere.
bool NameTaken(const std::filesystem::path& path);

// Opens a data file (or a starter set), as every open of one does: a
// symbolic link in its place is refused whatever it leads to, so that a
// link another user put in a shared folder cannot send a write to another
// file; a named pipe is not waited on; the descriptor is closed on exec.
// `access` is O_RDONLY or O_RDWR, with O_CREAT or O_EXCL where it makes the
// file. On failure the result is not open and errno says why.
FileDescriptor OpenDataFile(const std::filesystem::path& file, int access, mode_t mode = 0666);

// The data file `file` read whole, as a recording takes it in, but never
// more than the `maxBytes` the game takes, however large it says it is: its
// bytes, or why not (FileProblem::Missing where there is no such file; a
// link, or anything but an ordinary file, is not read). The words of a
// failure name the file "it".
Expected<std::string, FileError> ReadWholeDataFile(const std::filesystem::path& file,
                                                   uint64_t maxBytes);

// The kind of data file named `name` exactly, or nullptr.
const DataFileKind* DataFileNamed(std::string_view name);

// A folder whose data files are kept off, and how a message calls it ("the
// data folder", "the recorded folder").
struct GuardedFolder {
  std::filesystem::path path;
  std::string called = "the data folder";
};

// Why writing `file` would take the place of a data file of one of
// `folders`, or "": it is the same file (by any path, a symbolic or a hard
// link), or would be a file of that name, letter case aside, in that folder
// once written. "cannot write FILE: it would take the place of CHAMP.DAT in
// the data folder".
std::string TakesPlaceOfDataFile(const std::filesystem::path& file,
                                 std::span<const GuardedFolder> folders);

}  // namespace spin
