#include "data/puzzle_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "data/data_files.h"
#include "data/record_file.h"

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

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A FIFO in the file's place must not hang the program (OpenDataFile does
// not wait on one); it is refused like any file that is not an ordinary one.

bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::vector<char> RecordBytes(std::span<const PuzzleRecord> records) {
  std::vector<char> bytes;
  bytes.reserve(records.size() * kPuzzleRecordSize);
  for (const PuzzleRecord& r : records) {
    bytes.insert(bytes.end(), r.category.begin(), r.category.end());
    bytes.insert(bytes.end(), r.puzzle.begin(), r.puzzle.end());
  }
  return bytes;
}

// The name of a new file beside `name`: a dot, the name, a dot and eight
// hexadecimal digits.
std::string NewFileName(const std::string& name, uint32_t number) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(number));
  return "." + name + "." + suffix;
}

bool IsNewFileName(const std::string& file, const std::string& name) {
  const std::string prefix = "." + name + ".";
  return file.size() == prefix.size() + 8 && file.starts_with(prefix) &&
         file.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

// A new file beside the puzzle file, removed again unless it is kept.
class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    fd_.Reset();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Creates it in `folder` under a name of its own; returns 0 or the error.
  int Create(const std::filesystem::path& folder, const std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path path = folder / NewFileName(name, random());
      fd_ = OpenDataFile(path, O_WRONLY | O_CREAT | O_EXCL);
      if (fd_) {
        path_ = path;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }
  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }
  // Closes it, reporting a failure of the close.
  int Close() { return fd_.Close(); }
  // It now has its final name: nothing to remove.
  void Keep() { path_.clear(); }

 private:
  FileDescriptor fd_;
  std::filesystem::path path_;
};

// Gives the new file the name `target` where no file of that name exists;
// EEXIST when one has appeared.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& target) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A system or file system without the no-replace rename: a hard link also
  // refuses an existing name.
  if (::link(from.c_str(), target.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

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

Expected<void, FileError> PuzzleFile::Open(const std::filesystem::path& path, PuzzleFileUse use) {
  Close();
  const bool locked = use == PuzzleFileUse::Edit || use == PuzzleFileUse::Import;
  const auto refused = [&](FileProblem problem) {
    return Unexpected(
        FileError{.file = path.filename().string(), .problem = problem, .opening = true});
  };
  for (int attempt = 1;; ++attempt) {
    Opened opened = use == PuzzleFileUse::Export   ? OpenToExport(path)
                    : use == PuzzleFileUse::Import ? OpenToImport(path)
                                                   : OpenToPlay(path);
    if (opened.failure) {
      opened.failure->opening = true;
      return Unexpected(std::move(*opened.failure));
    }
    if (!opened.fd) {
      // No file yet: Replace makes it.
      path_ = path;
      importing_ = true;
      return LockFolder();
    }
    if (locked) {
      const RecordFileLock lock = LockRecordFile(opened.fd.get(), opened.target, false);
      if (lock == RecordFileLock::InUse) return refused(FileProblem::InUse);
      // A file renamed over this one before the lock was taken is the file
      // now: the open starts again with it.
      if (lock == RecordFileLock::Replaced) {
        if (attempt < kLockAttempts) continue;
        return refused(FileProblem::KeptReplacing);
      }
    }
    return KeepIfUsable(std::move(opened), use);
  }
}

// The game and the editor: read and write as the file allows, made if
// missing.
PuzzleFile::Opened PuzzleFile::OpenToPlay(const std::filesystem::path& path) {
  Opened opened;
  opened.target = path;
  opened.fd = OpenDataFile(path, O_RDWR | O_CREAT);
  if (!opened.fd && IsRefusal(errno)) {
    const int refusal = errno;
    opened.fd = OpenDataFile(path, O_RDONLY);
    // Missing and not creatable, or not readable either.
    if (!opened.fd && errno == ENOENT)
      opened.failure = FileError{
          .action = FileAction::Create, .file = path.filename().string(), .error = refusal};
    else if (!opened.fd)
      opened.failure = OpenFailure(path, errno, FileAction::Read);
    opened.readOnly = true;
  } else if (!opened.fd) {
    opened.failure = OpenFailure(path, errno, FileAction::Write);
  }
  return opened;
}

// The export: reading only.
PuzzleFile::Opened PuzzleFile::OpenToExport(const std::filesystem::path& path) {
  Opened opened;
  opened.readOnly = true;
  opened.target = path;
  opened.fd = OpenDataFile(path, O_RDONLY);
  if (!opened.fd) opened.failure = OpenFailure(path, errno, FileAction::Read);
  return opened;
}

// The import: an existing file to write, or none.
PuzzleFile::Opened PuzzleFile::OpenToImport(const std::filesystem::path& path) {
  Opened opened;
  opened.target = path;
  opened.fd = OpenDataFile(path, O_RDWR);
  if (!opened.fd && errno == ENOENT) return opened;
  if (!opened.fd && IsRefusal(errno)) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      opened.failure =
          FileError{.file = path.filename().string(), .problem = FileProblem::CannotImportInto};
      return opened;
    }
  }
  if (!opened.fd) opened.failure = OpenFailure(path, errno, FileAction::Write);
  return opened;
}

Expected<void, FileError> PuzzleFile::KeepIfUsable(Opened opened, PuzzleFileUse use) {
  FileError failure{
      .action = FileAction::Read, .file = opened.target.filename().string(), .opening = true};
  struct stat st {};
  if (fstat(opened.fd.get(), &st) != 0) {
    failure.error = errno;
    return Unexpected(std::move(failure));
  }
  if (!S_ISREG(st.st_mode)) {
    failure.problem = FileProblem::NotAFile;
    failure.mode = st.st_mode;
    return Unexpected(std::move(failure));
  }
  const int64_t records = CountForLength(static_cast<uint64_t>(st.st_size));
  if (records > kMaxPuzzles) {
    failure.problem = FileProblem::TooManyPuzzles;
    failure.size = static_cast<uint64_t>(records);
    return Unexpected(std::move(failure));
  }
  fd_ = std::move(opened.fd);
  readOnly_ = opened.readOnly;
  watched_ = use == PuzzleFileUse::Edit;
  importing_ = use == PuzzleFileUse::Import;
  path_ = opened.target;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  mode_ = st.st_mode;
  owner_ = st.st_uid;
  group_ = st.st_gid;
  NoteFile(st);
  if (importing_) return LockFolder();
  return {};
}

Expected<void, FileError> PuzzleFile::LockFolder() {
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
  FileDescriptor fd = FileDescriptor::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or locked: the import goes on, and
  // leaves the new files of killed imports alone.
  if (!fd) return {};
  const RecordFileLock lock = LockRecordFile(fd.get(), folder, false);
  if (lock == RecordFileLock::InUse) {
    FileError failure = Failure(FileProblem::FolderInUse);
    failure.opening = true;
    Close();
    return Unexpected(std::move(failure));
  }
  if (lock == RecordFileLock::Held) folderLock_ = std::move(fd);
  return {};
}

void PuzzleFile::Close() {
  fd_.Reset();
  folderLock_.Reset();
  readOnly_ = false;
  watched_ = false;
  importing_ = false;
  path_.clear();
  readError_.reset();
}

FileError PuzzleFile::Failure(FileAction action, int error) const {
  return {.action = action, .file = path_.filename().string(), .error = error};
}

FileError PuzzleFile::Failure(FileProblem problem, FileAction action) const {
  return {.action = action, .file = path_.filename().string(), .problem = problem};
}

Expected<void, FileError> PuzzleFile::CheckUnchanged() {
  if (!watched_) return {};
  struct stat opened {};
  struct stat atPath {};
  if (fstat(fd_.get(), &opened) != 0) return Unexpected(Failure(FileAction::Write, errno));
  if (::stat(path_.c_str(), &atPath) != 0) {
    return Unexpected(Failure(errno == ENOENT ? FileProblem::RemovedUnderEditor
                                              : FileProblem::UnreachableUnderEditor));
  }
  if (atPath.st_dev != device_ || atPath.st_ino != inode_)
    return Unexpected(Failure(FileProblem::ReplacedUnderEditor));
  if (opened.st_size != length_) return Unexpected(Failure(FileProblem::ResizedUnderEditor));
  // A copy of the same length written into it (cp of a backup) keeps the
  // file and its length; only its times tell.
  if (!SameTime(opened.st_mtim, modified_) || !SameTime(opened.st_ctim, changed_))
    return Unexpected(Failure(FileProblem::WrittenUnderEditor));
  return {};
}

void PuzzleFile::NoteFile(const struct stat& st) {
  length_ = st.st_size;
  modified_ = st.st_mtim;
  changed_ = st.st_ctim;
}

void PuzzleFile::NoteChange() {
  struct stat st {};
  if (fstat(fd_.get(), &st) == 0) NoteFile(st);
}

int16_t PuzzleFile::CountPuzzles() {
  if (!fd_) return 0;
  int error = 0;
  const int64_t length = FileLength(fd_.get(), error);
  if (length < 0) {
    readError_ = Failure(FileAction::Read, error);
    return 0;
  }
  // Open refuses longer files; only another program could have grown it.
  return static_cast<int16_t>(
      std::min<int64_t>(CountForLength(static_cast<uint64_t>(length)), kMaxPuzzles));
}

Expected<void, FileError> PuzzleFile::ReadAt(int64_t offset, std::span<char> bytes) {
  if (!fd_) {
    std::fill(bytes.begin(), bytes.end(), ' ');
    return Unexpected(Failure(FileProblem::NotOpen, FileAction::Read));
  }
  // A last record cut short reads as if filled out with blanks, as a field
  // is: zero bytes would be tiles that no key reveals or types.
  if (const int error = ReadRecords(fd_.get(), offset, bytes, ' '); error != 0)
    return Unexpected(Failure(FileAction::Read, error));
  return {};
}

PuzzleRecord PuzzleFile::ReadPuzzle(int32_t n) {
  std::array<char, kPuzzleRecordSize> bytes{};
  if (auto read = ReadAt(int64_t{n - 1} * kPuzzleRecordSize, bytes); !read)
    readError_ = read.error();
  PuzzleRecord r;
  std::copy_n(bytes.begin(), kCategoryWidth, r.category.begin());
  std::copy_n(bytes.begin() + kCategoryWidth, kPuzzleWidth, r.puzzle.begin());
  return r;
}

std::optional<FileError> PuzzleFile::TakeReadError() { return std::exchange(readError_, {}); }

Expected<std::vector<PuzzleRecord>, FileError> PuzzleFile::ReadAll() {
  const int32_t count = CountPuzzles();
  std::vector<PuzzleRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int32_t n = 1; n <= count; ++n) records.push_back(ReadPuzzle(n));
  if (std::optional<FileError> failure = TakeReadError()) return Unexpected(std::move(*failure));
  return records;
}

Expected<void, FileError> PuzzleFile::WriteAt(int64_t offset, std::span<const char> bytes) {
  if (!fd_) return Unexpected(Failure(FileProblem::NotOpen));
  if (readOnly_) return Unexpected(Failure(FileProblem::ReadOnly));
  if (auto unchanged = CheckUnchanged(); !unchanged) return unchanged;
  const int failure = WriteRecords(fd_.get(), offset, bytes);
  NoteChange();
  if (failure != 0) return Unexpected(Failure(FileAction::Write, failure));
  return {};
}

Expected<void, FileError> PuzzleFile::WritePuzzle(int32_t n, const PuzzleRecord& record) {
  std::array<char, kPuzzleRecordSize> bytes;
  std::copy(record.category.begin(), record.category.end(), bytes.begin());
  std::copy(record.puzzle.begin(), record.puzzle.end(), bytes.begin() + kCategoryWidth);
  return WriteAt(int64_t{n - 1} * kPuzzleRecordSize, bytes);
}

Expected<void, FileError> PuzzleFile::TruncatePuzzleFile(int32_t k) {
  if (!fd_) return Unexpected(Failure(FileProblem::NotOpen));
  if (readOnly_) return Unexpected(Failure(FileProblem::ReadOnly));
  if (auto unchanged = CheckUnchanged(); !unchanged) return unchanged;
  const off_t length = static_cast<off_t>(int64_t{std::max(k, 0)} * kPuzzleRecordSize);
  int failure = 0;
  while (::ftruncate(fd_.get(), length) != 0) {
    if (errno == EINTR) continue;
    failure = errno;
    break;
  }
  if (failure == 0 && ::fsync(fd_.get()) != 0) failure = errno;
  NoteChange();
  if (failure != 0) return Unexpected(Failure(FileAction::Write, failure));
  return {};
}

Expected<void, FileError> PuzzleFile::RemoveRecord(int32_t n, int32_t count) {
  const PuzzleRecord last = ReadPuzzle(count);
  const PuzzleRecord old = ReadPuzzle(n);
  if (std::optional<FileError> failure = TakeReadError()) return Unexpected(std::move(*failure));
  // The last record takes the freed slot (the last one is written onto itself).
  if (auto moved = WritePuzzle(n, last); !moved) return moved;
  // Between these two steps the file holds the last puzzle twice; a crash
  // here leaves it so. The order is the deletion's own and stays.
  if (auto cut = TruncatePuzzleFile(count - 1); !cut) {
    if (n != count) (void)WritePuzzle(n, old);
    return cut;
  }
  return {};
}

Expected<void, FileError> PuzzleFile::AppendPuzzles(int32_t count,
                                                    std::span<const PuzzleRecord> records) {
  const std::vector<char> bytes = RecordBytes(records);
  if (bytes.empty()) return {};
  return WriteAt(int64_t{count} * kPuzzleRecordSize, bytes);
}

Expected<void, FileError> PuzzleFile::Replace(std::span<const PuzzleRecord> records) {
  if (!importing_) return Unexpected(Failure(FileProblem::NotOpen));
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
  const std::string name = path_.filename().string();
  if (folderLock_ || fd_) {
    // With the lock held no other import is under way here: a new file of
    // that form was left by an import that was killed.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (IsNewFileName(entry.path().filename().string(), name))
        std::filesystem::remove(entry.path(), ec);
  }
  const auto failed = [&](int error) { return Unexpected(Failure(FileAction::Write, error)); };
  NewFile file;
  if (int e = file.Create(folder, name); e != 0) return failed(e);
  if (fd_) {
    // The new file takes the old one's permissions and, where allowed, owner.
    (void)::fchmod(file.fd(), mode_ & 07777);
    (void)::fchown(file.fd(), owner_, group_);
  }
  if (int e = WriteRecords(file.fd(), 0, RecordBytes(records)); e != 0) return failed(e);
  if (int e = file.Close(); e != 0) return failed(e);
  if (fd_) {
    if (::rename(file.path().c_str(), path_.c_str()) != 0) return failed(errno);
  } else if (int e = RenameNoReplace(file.path(), path_); e != 0) {
    if (e == EEXIST) return Unexpected(Failure(FileProblem::MadeDuringImport));
    return failed(e);
  }
  file.Keep();
  // The rename itself lasts only once the folder is synced (on the page,
  // that sync is what stores it). A file system that cannot sync a folder
  // has done what it can; any other failure leaves a change that may be
  // lost, and is said.
  const auto notLasting = [&](FileAction action, int error) {
    FileError failure = Failure(FileProblem::NotLasting, action);
    failure.error = error;
    return Unexpected(std::move(failure));
  };
  const FileDescriptor dir = FileDescriptor::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!dir) return notLasting(FileAction::Read, errno);
  if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EOPNOTSUPP)
    return notLasting(FileAction::Write, errno);
  return {};
}

Expected<std::vector<PuzzleRecord>, FileError> ReadPuzzleFile(const std::filesystem::path& path) {
  PuzzleFile file;
  if (auto opened = file.Open(path, PuzzleFileUse::Export); !opened)
    return Unexpected(std::move(opened.error()));
  return file.ReadAll();
}

int32_t PuzzleFile::FirstWithPuzzle(const PuzzleField& puzzle, int32_t count) {
  std::vector<char> block(static_cast<size_t>(kRecordsPerBlock) * kPuzzleRecordSize);
  for (int32_t first = 1; first <= count; first += kRecordsPerBlock) {
    const int32_t inBlock = std::min(kRecordsPerBlock, count - first + 1);
    std::span<char> bytes(block.data(), static_cast<size_t>(inBlock) * kPuzzleRecordSize);
    if (auto read = ReadAt(int64_t{first - 1} * kPuzzleRecordSize, bytes); !read) {
      readError_ = read.error();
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
