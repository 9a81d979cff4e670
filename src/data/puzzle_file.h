// The puzzle file SPINWORD.DAT: a plain sequence of 60-byte records, no
// header. Record n occupies bytes (n - 1) * 60 to n * 60 - 1: a 20-byte
// category and a 40-byte puzzle, each left-justified and filled with blanks.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/expected.h"
#include "data/file_descriptor.h"
#include "data/file_error.h"

namespace spin {

inline constexpr int kCategoryWidth = 20;
inline constexpr int kPuzzleWidth = 40;
inline constexpr int kPuzzleRecordSize = kCategoryWidth + kPuzzleWidth;
// The count is a signed 16-bit number: no file may hold more records.
inline constexpr int32_t kMaxPuzzles = 32767;

using CategoryField = std::array<char, kCategoryWidth>;
using PuzzleField = std::array<char, kPuzzleWidth>;

struct PuzzleRecord {
  CategoryField category{};
  PuzzleField puzzle{};

  // Both fields filled with blanks or cut to their widths; no case change.
  static PuzzleRecord FromTexts(std::string_view category, std::string_view puzzle);
  std::string_view Category() const { return {category.data(), category.size()}; }
  std::string_view Puzzle() const { return {puzzle.data(), puzzle.size()}; }
  bool operator==(const PuzzleRecord&) const = default;
};

// A text stored into a field of `width`: copied from the start, the rest
// filled with blanks, anything beyond the width cut off.
std::string FillText(std::string_view text, size_t width);
PuzzleField MakePuzzleField(std::string_view text);

// The record count of a file of `bytes` bytes: the length divided by 60,
// rounded to the nearest whole number, an exact half going to the even one
// (30 bytes count 0, 90 count 2, 150 count 2).
int64_t CountForLength(uint64_t bytes);

// How the puzzle file is opened, by who uses it.
enum class PuzzleFileUse {
  // The game: read and write as the file allows, created if missing. It
  // takes no lock: the game only reads, and an editor or an import elsewhere
  // should not keep it from starting.
  Play,
  // The editor: as Play, under an exclusive lock held until Close, so that
  // no import or second editor writes at the same time. Before each change
  // the file is checked for a replacement, a change of length or a write
  // (its modification or change time moved) made by a program that ignores
  // the lock; such a change is reported, not written over.
  Edit,
  // The export: reading only; a missing file is not created.
  Export,
  // The import: an existing file is opened under the exclusive lock (it
  // must be writable); a missing one is no failure. Every import also locks
  // the file's folder, so that no two imports write new files there at
  // once. The import then writes the whole new file with Replace.
  Import,
};

// The open puzzle file. Every change is written straight to the file and
// synced to the disk before the call returns, and a change that fails is
// undone. A record is written whole or not at all, and an import replaces
// the whole file at once, so if the program crashes or is killed the file
// holds whole records, each as it was or as it was meant to be, with one
// exception: a deletion writes the last record into the freed slot and then
// cuts the file, and a crash between the two leaves the last puzzle in the
// file twice, in the freed slot and at the end. (A power failure during a
// record's write may still tear that one record; an import is safe from it.)
//
// Operations that can fail say why in a FileError.
class PuzzleFile {
 public:
  PuzzleFile() = default;
  PuzzleFile(const PuzzleFile&) = delete;
  PuzzleFile& operator=(const PuzzleFile&) = delete;
  ~PuzzleFile() { Close(); }

  // OpenPuzzleFile: opens the file for `use` (see PuzzleFileUse). A file
  // that may only be read is opened for reading; its writes then fail. A
  // failure says why the file cannot be used (a file of more than 32767
  // records is refused rather than misread; a file locked by another editor
  // or import is "in use").
  Expected<void, FileError> Open(const std::filesystem::path& path,
                                 PuzzleFileUse use = PuzzleFileUse::Play);
  // ClosePuzzleFile; gives up the lock.
  void Close();
  bool IsOpen() const { return fd_.IsOpen(); }
  bool IsReadOnly() const { return readOnly_; }

  // CountPuzzles: the record count from the file's length now.
  int16_t CountPuzzles();

  // ReadPuzzle: record n (n >= 1) exactly as stored. Bytes beyond the end of
  // the file (a last record cut short) read as blanks; that is no failure,
  // and the file stays as it is. A failure of the disk also gives blanks and
  // is kept for TakeReadError.
  PuzzleRecord ReadPuzzle(int32_t n);
  // Why the last failed read failed, if one did; clears it.
  std::optional<FileError> TakeReadError();
  // Every record, 1 to CountPuzzles(), or why they could not all be read.
  Expected<std::vector<PuzzleRecord>, FileError> ReadAll();

  // WritePuzzle: record n; n = count + 1 appends.
  Expected<void, FileError> WritePuzzle(int32_t n, const PuzzleRecord& record);
  // TruncatePuzzleFile: the file ends after record k (k * 60 bytes).
  Expected<void, FileError> TruncatePuzzleFile(int32_t k);

  // The deletion: the last of `count` records moves into slot n, then the
  // file is cut by one record. If the cut fails, slot n gets its old record
  // back, so the file is as it was.
  Expected<void, FileError> RemoveRecord(int32_t n, int32_t count);
  // Appends records after the first `count`, all in one write; a failure
  // leaves the file as it was.
  Expected<void, FileError> AppendPuzzles(int32_t count, std::span<const PuzzleRecord> records);

  // For a file opened for Import: the file comes to hold exactly `records`.
  // They are written to a new file beside the old one, synced, and renamed
  // over it; then the folder is synced. A failure, or a kill, leaves the old
  // file as it was. Where there was no file, a file made meanwhile by
  // another program is not written over.
  Expected<void, FileError> Replace(std::span<const PuzzleRecord> records);

  // The first record n of 1..count whose puzzle field equals `puzzle`, all
  // 40 bytes, letter case counting; 0 when there is none. Reads the file in
  // large blocks.
  int32_t FirstWithPuzzle(const PuzzleField& puzzle, int32_t count);

 private:
  // Writes `bytes` at `offset` and syncs; on failure puts back the bytes and
  // the length the file had.
  Expected<void, FileError> WriteAt(int64_t offset, std::span<const char> bytes);
  Expected<void, FileError> ReadAt(int64_t offset, std::span<char> bytes);
  // A failure of this file: what was being done, the system's error.
  FileError Failure(FileAction action, int error) const;
  FileError Failure(FileProblem problem, FileAction action = FileAction::Write) const;
  // For an edited file: nothing while the file at the path is still the one
  // opened, with the length and the times of the last change made here.
  Expected<void, FileError> CheckUnchanged();
  // Notes the length and times the file has: when opened, after a change
  // made here.
  void NoteFile(const struct stat& st);
  void NoteChange();
  // The file opened for each use, or why it cannot be; no descriptor and no
  // failure for an import where there is no file yet.
  struct Opened {
    FileDescriptor fd;
    std::optional<FileError> failure;
    bool readOnly = false;
    std::filesystem::path target;  // the file the path leads to
  };
  static Opened OpenToPlay(const std::filesystem::path& path);
  static Opened OpenToExport(const std::filesystem::path& path);
  static Opened OpenToImport(const std::filesystem::path& path);
  // Keeps the file opened for `use` as this object's file when it can be
  // used (an ordinary file of at most 32767 puzzles), or says why not.
  Expected<void, FileError> KeepIfUsable(Opened opened, PuzzleFileUse use);
  // For Import: takes the lock on the file's folder, which every import
  // holds, with or without a file, so that the new files left there by
  // killed imports can be removed. A failure says why the import cannot go
  // on.
  Expected<void, FileError> LockFolder();

  FileDescriptor fd_;
  FileDescriptor folderLock_;  // an import's lock on the folder
  bool readOnly_ = false;
  bool watched_ = false;        // opened for Edit
  bool importing_ = false;      // opened for Import, perhaps with no file yet
  std::filesystem::path path_;  // as opened; for Import the file it leads to
  dev_t device_ = 0;
  ino_t inode_ = 0;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  int64_t length_ = 0;               // the length after the last change made here
  timespec modified_{}, changed_{};  // its modification and change times then
  std::optional<FileError> readError_;
};

// Every record of the puzzle file at `path`, opened for reading only as the
// export opens it (a missing file is not made), or why they could not be
// read: a failure to open it is marked `opening`.
Expected<std::vector<PuzzleRecord>, FileError> ReadPuzzleFile(const std::filesystem::path& path);

}  // namespace spin
