// The puzzle file SPINWORD.DAT: a plain sequence of 60-byte records, no
// header. Record n occupies bytes (n - 1) * 60 to n * 60 - 1: a 20-byte
// category and a 40-byte puzzle, each left-justified and filled with blanks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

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

// The open puzzle file. Every change is written straight to the file and
// synced to the disk before the call returns, and a change that fails is
// undone, so the file only ever holds whole records as they were or as they
// were meant to be.
//
// Operations that can fail return "" when they succeed, otherwise the reason
// in plain words ("the disk is full"), ready to be shown on the screen.
class PuzzleFile {
 public:
  PuzzleFile() = default;
  PuzzleFile(const PuzzleFile&) = delete;
  PuzzleFile& operator=(const PuzzleFile&) = delete;
  ~PuzzleFile() { Close(); }

  // OpenPuzzleFile: opens the file for reading and writing, creating it
  // empty if it does not exist. A file that may only be read is opened for
  // reading; its writes then fail with a message. Returns "" or a whole
  // sentence saying why the file cannot be used (a file of more than 32767
  // records is refused rather than misread).
  std::string Open(const std::filesystem::path& path);
  // ClosePuzzleFile.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsReadOnly() const { return readOnly_; }

  // CountPuzzles: the record count from the file's length now.
  int16_t CountPuzzles();

  // ReadPuzzle: record n (n >= 1) exactly as stored. Bytes beyond the end of
  // the file read as 0x00; that is no failure. A failure of the disk also
  // gives zeros and is kept for TakeReadError.
  PuzzleRecord ReadPuzzle(int32_t n);
  // The reason the last failed read failed, or ""; clears it.
  std::string TakeReadError();

  // WritePuzzle: record n; n = count + 1 appends.
  std::string WritePuzzle(int32_t n, const PuzzleRecord& record);
  // TruncatePuzzleFile: the file ends after record k (k * 60 bytes).
  std::string TruncatePuzzleFile(int32_t k);

  // The deletion: the last of `count` records moves into slot n, then the
  // file is cut by one record. If the cut fails, slot n gets its old record
  // back, so the file is as it was.
  std::string RemoveRecord(int32_t n, int32_t count);
  // Appends records after the first `count`, all in one write; a failure
  // leaves the file as it was.
  std::string AppendPuzzles(int32_t count, std::span<const PuzzleRecord> records);

  // The first record n of 1..count whose puzzle field equals `puzzle`, all
  // 40 bytes, letter case counting; 0 when there is none. Reads the file in
  // large blocks.
  int32_t FirstWithPuzzle(const PuzzleField& puzzle, int32_t count);

 private:
  // Writes `bytes` at `offset` and syncs; on failure puts back the bytes and
  // the length the file had.
  std::string WriteAt(int64_t offset, std::span<const char> bytes);
  std::string ReadAt(int64_t offset, std::span<char> bytes);

  int fd_ = -1;
  bool readOnly_ = false;
  std::string readError_;
};

// A system error number in plain words, for the screen.
std::string FailureReason(int error);

}  // namespace spin
