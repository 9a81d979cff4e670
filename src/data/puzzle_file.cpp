#include "data/puzzle_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace spin {

namespace {

// Blocks of records read at once by the duplicate search.
constexpr int32_t kRecordsPerBlock = 1024;

int64_t FileLength(int fd, int& error) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = errno;
    return -1;
  }
  error = 0;
  return st.st_size;
}

std::string Sentence(const std::string& reason) {
  return "SPINWORD.DAT could not be opened: " + reason + ".";
}

}  // namespace

std::string FailureReason(int error) {
  switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file has reached the largest size allowed";
    case EACCES:
    case EPERM: return "permission to write there was refused";
    case EROFS: return "the disk is read-only";
    case EISDIR: return "SPINWORD.DAT is a folder, not a file";
    case ENOENT: return "the folder does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EIO: return "the disk reported an input/output error";
    case EBADF: return "the puzzle file is not open for writing";
    default: return std::strerror(error);
  }
}

std::string FillText(std::string_view text, size_t width) {
  std::string field(text.substr(0, std::min(text.size(), width)));
  field.resize(width, ' ');
  return field;
}

PuzzleField MakePuzzleField(std::string_view text) {
  PuzzleField field;
  std::string filled = FillText(text, kPuzzleWidth);
  std::copy(filled.begin(), filled.end(), field.begin());
  return field;
}

PuzzleRecord PuzzleRecord::FromTexts(std::string_view category, std::string_view puzzle) {
  PuzzleRecord r;
  std::string c = FillText(category, kCategoryWidth);
  std::copy(c.begin(), c.end(), r.category.begin());
  r.puzzle = MakePuzzleField(puzzle);
  return r;
}

int64_t CountForLength(uint64_t bytes) {
  const uint64_t whole = bytes / kPuzzleRecordSize;
  const uint64_t rest = bytes % kPuzzleRecordSize;
  constexpr uint64_t kHalf = kPuzzleRecordSize / 2;
  if (rest > kHalf || (rest == kHalf && whole % 2 == 1)) return static_cast<int64_t>(whole + 1);
  return static_cast<int64_t>(whole);
}

std::string PuzzleFile::Open(const std::filesystem::path& path) {
  Close();
  // O_NONBLOCK: a FIFO in the file's place must not hang the program; it is
  // refused below like any file that is not an ordinary one.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  bool readOnly = false;
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int writeError = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      // Missing and not creatable, or not readable either.
      return Sentence(errno == ENOENT ? "the folder may not be written to"
                                      : FailureReason(writeError));
    }
    readOnly = true;
  }
  if (fd < 0) return Sentence(FailureReason(errno));

  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return Sentence(FailureReason(e));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Sentence(FailureReason(EISDIR));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Sentence("SPINWORD.DAT is not an ordinary file");
  }
  const int64_t records = CountForLength(static_cast<uint64_t>(st.st_size));
  if (records > kMaxPuzzles) {
    ::close(fd);
    return "SPINWORD.DAT holds " + std::to_string(records) +
           " puzzles, more than the 32767 SPINWORD can use.";
  }
  fd_ = fd;
  readOnly_ = readOnly;
  readError_.clear();
  return {};
}

void PuzzleFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  readOnly_ = false;
}

int16_t PuzzleFile::CountPuzzles() {
  if (fd_ < 0) return 0;
  int error = 0;
  const int64_t length = FileLength(fd_, error);
  if (length < 0) {
    readError_ = FailureReason(error);
    return 0;
  }
  // Open refuses longer files; only another program could have grown it.
  return static_cast<int16_t>(
      std::min<int64_t>(CountForLength(static_cast<uint64_t>(length)), kMaxPuzzles));
}

std::string PuzzleFile::ReadAt(int64_t offset, std::span<char> bytes) {
  std::fill(bytes.begin(), bytes.end(), '\0');
  if (fd_ < 0) return FailureReason(EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      std::fill(bytes.begin(), bytes.end(), '\0');
      return FailureReason(e);
    }
    if (got == 0) break;  // the end of the file: the rest stays 0x00
    done += static_cast<size_t>(got);
  }
  return {};
}

PuzzleRecord PuzzleFile::ReadPuzzle(int32_t n) {
  std::array<char, kPuzzleRecordSize> bytes{};
  if (std::string error = ReadAt(int64_t{n - 1} * kPuzzleRecordSize, bytes); !error.empty())
    readError_ = error;
  PuzzleRecord r;
  std::copy_n(bytes.begin(), kCategoryWidth, r.category.begin());
  std::copy_n(bytes.begin() + kCategoryWidth, kPuzzleWidth, r.puzzle.begin());
  return r;
}

std::string PuzzleFile::TakeReadError() { return std::exchange(readError_, {}); }

std::string PuzzleFile::WriteAt(int64_t offset, std::span<const char> bytes) {
  if (fd_ < 0) return FailureReason(EBADF);
  if (readOnly_) return "the puzzle file is read-only";
  int error = 0;
  const int64_t oldLength = FileLength(fd_, error);
  if (oldLength < 0) return FailureReason(error);
  // What the write will cover, to put back if it fails halfway.
  std::vector<char> old(static_cast<size_t>(
      std::clamp<int64_t>(oldLength - offset, 0, static_cast<int64_t>(bytes.size()))));
  if (std::string e = ReadAt(offset, old); !e.empty()) return e;

  size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<size_t>(put);
  }
  if (failure == 0 && ::fsync(fd_) != 0) failure = errno;
  if (failure != 0) {
    // Undo: the old bytes back in place and the old length, then to disk.
    size_t back = 0;
    while (back < old.size()) {
      const ssize_t put = ::pwrite(fd_, old.data() + back, old.size() - back,
                                   static_cast<off_t>(offset + static_cast<int64_t>(back)));
      if (put <= 0 && errno != EINTR) break;
      if (put > 0) back += static_cast<size_t>(put);
    }
    int lengthError = 0;
    if (FileLength(fd_, lengthError) > oldLength)
      (void)::ftruncate(fd_, static_cast<off_t>(oldLength));
    (void)::fsync(fd_);
    return FailureReason(failure);
  }
  return {};
}

std::string PuzzleFile::WritePuzzle(int32_t n, const PuzzleRecord& record) {
  std::array<char, kPuzzleRecordSize> bytes;
  std::copy(record.category.begin(), record.category.end(), bytes.begin());
  std::copy(record.puzzle.begin(), record.puzzle.end(), bytes.begin() + kCategoryWidth);
  return WriteAt(int64_t{n - 1} * kPuzzleRecordSize, bytes);
}

std::string PuzzleFile::TruncatePuzzleFile(int32_t k) {
  if (fd_ < 0) return FailureReason(EBADF);
  if (readOnly_) return "the puzzle file is read-only";
  const off_t length = static_cast<off_t>(int64_t{std::max(k, 0)} * kPuzzleRecordSize);
  while (::ftruncate(fd_, length) != 0)
    if (errno != EINTR) return FailureReason(errno);
  if (::fsync(fd_) != 0) return FailureReason(errno);
  return {};
}

std::string PuzzleFile::RemoveRecord(int32_t n, int32_t count) {
  const PuzzleRecord last = ReadPuzzle(count);
  const PuzzleRecord old = ReadPuzzle(n);
  if (std::string e = TakeReadError(); !e.empty()) return e;
  // The last record takes the freed slot (the last one is written onto itself).
  if (std::string e = WritePuzzle(n, last); !e.empty()) return e;
  // Between these two steps the file holds the last puzzle twice.
  if (std::string e = TruncatePuzzleFile(count - 1); !e.empty()) {
    if (n != count) (void)WritePuzzle(n, old);
    return e;
  }
  return {};
}

std::string PuzzleFile::AppendPuzzles(int32_t count, std::span<const PuzzleRecord> records) {
  std::vector<char> bytes;
  bytes.reserve(records.size() * kPuzzleRecordSize);
  for (const PuzzleRecord& r : records) {
    bytes.insert(bytes.end(), r.category.begin(), r.category.end());
    bytes.insert(bytes.end(), r.puzzle.begin(), r.puzzle.end());
  }
  if (bytes.empty()) return {};
  return WriteAt(int64_t{count} * kPuzzleRecordSize, bytes);
}

int32_t PuzzleFile::FirstWithPuzzle(const PuzzleField& puzzle, int32_t count) {
  std::vector<char> block(static_cast<size_t>(kRecordsPerBlock) * kPuzzleRecordSize);
  for (int32_t first = 1; first <= count; first += kRecordsPerBlock) {
    const int32_t inBlock = std::min(kRecordsPerBlock, count - first + 1);
    std::span<char> bytes(block.data(), static_cast<size_t>(inBlock) * kPuzzleRecordSize);
    if (std::string e = ReadAt(int64_t{first - 1} * kPuzzleRecordSize, bytes); !e.empty()) {
      readError_ = e;
      return 0;
    }
    for (int32_t i = 0; i < inBlock; ++i) {
      const char* field =
          bytes.data() + static_cast<size_t>(i) * kPuzzleRecordSize + kCategoryWidth;
      if (std::equal(puzzle.begin(), puzzle.end(), field)) return first + i;
    }
  }
  return 0;
}

}  // namespace spin
