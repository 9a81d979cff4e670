#include "data/champions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/puzzle_file.h"
#include "platform/console.h"

namespace spin {

namespace {

// The champions file held open for one use, closed on every way out.
class ChampionsFd {
 public:
  explicit ChampionsFd(int fd) : fd_(fd) {}
  ChampionsFd(const ChampionsFd&) = delete;
  ChampionsFd& operator=(const ChampionsFd&) = delete;
  ~ChampionsFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, size_t size, off_t offset, int& error) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

ChampionRecord ChampionRecord::FromTexts(std::string_view name, std::string_view scoreText) {
  ChampionRecord r;
  const std::string n = FillText(name, kChampionNameWidth);
  std::copy(n.begin(), n.end(), r.name.begin());
  std::string_view s = scoreText.substr(0, std::min<size_t>(scoreText.size(), kChampionScoreWidth));
  std::fill(r.score.begin(), r.score.end(), ' ');
  std::copy(s.begin(), s.end(), r.score.end() - static_cast<std::ptrdiff_t>(s.size()));
  return r;
}

ChampionList DefaultChampions() {
  ChampionList list;
  for (int n = 1; n <= kChampionRecords; ++n)
    list[n - 1] = ChampionRecord::FromTexts("PLAYER" + DecimalText(long{n}), DecimalText(0L));
  return list;
}

std::string WriteDefaultChampions(const std::filesystem::path& file) {
  bool created = false;
  int raw = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (raw < 0 && errno == ENOENT) {
    // O_EXCL, so that the undo below removes only a file made here. It also
    // refuses a symbolic link whose file does not exist; OpenFailureReason
    // names that.
    raw = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    created = raw >= 0;
  }
  if (raw < 0) return OpenFailureReason(file, errno, true);
  ChampionsFd fd(raw);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return FailureReason(errno);
  if (!S_ISREG(st.st_mode)) return NotAFileReason("CHAMP.DAT", st.st_mode);

  std::vector<char> bytes;
  for (const ChampionRecord& r : DefaultChampions()) {
    bytes.insert(bytes.end(), r.name.begin(), r.name.end());
    bytes.insert(bytes.end(), r.score.begin(), r.score.end());
  }
  // What the eleven records cover now, to put back if the write fails.
  std::vector<char> old(
      static_cast<size_t>(std::min<off_t>(st.st_size, static_cast<off_t>(bytes.size()))));
  if (!old.empty() &&
      ::pread(fd.get(), old.data(), old.size(), 0) != static_cast<ssize_t>(old.size()))
    return FailureReason(errno);

  int error = 0;
  if (WriteAll(fd.get(), bytes.data(), bytes.size(), 0, error) && ::fsync(fd.get()) == 0) return {};
  if (error == 0) error = errno;
  if (created) {
    (void)::unlink(file.c_str());
  } else {
    int ignored = 0;
    (void)WriteAll(fd.get(), old.data(), old.size(), 0, ignored);
    (void)::ftruncate(fd.get(), st.st_size);
    (void)::fsync(fd.get());
  }
  return FailureReason(error);
}

std::string ClearChampions(Console& con, const std::filesystem::path& file) {
  con.Cls();
  con.Print("Creating New CHAMP.DAT...");
  con.Pause(2);
  std::string error = WriteDefaultChampions(file);
  // The screen is cleared after each record is written; the eleven records
  // go to the disk in one write, so one clearing shows the same.
  con.Cls();
  if (!error.empty()) return error;
  con.Print("New CHAMP.DAT Created.");
  con.Pause(2);
  return {};
}

double ScoreValue(std::string_view scoreText) {
  const std::string text(scoreText);
  return std::strtod(text.c_str(), nullptr);  // leading blanks skipped, 0 for no number
}

void SortChampions(ChampionList& list) {
  auto below = [&](int a, int b) {  // score a < score b, entries counted from 1
    return std::memcmp(list[a - 1].score.data(), list[b - 1].score.data(), kChampionScoreWidth) < 0;
  };
  for (int gap = 16 / 2; gap > 0; gap /= 2) {
    for (int i = 1; i <= kChampionRecords - gap; ++i) {
      for (int j = i; j > 0 && below(j, j + gap); j -= gap)
        std::swap(list[j - 1], list[j + gap - 1]);
    }
  }
}

ChampionList EnterChampion(const std::filesystem::path& file, const ChampionRecord& winner,
                           std::string* error) {
  static_assert(sizeof(ChampionRecord) == kChampionRecordSize);
  constexpr size_t kTopTenBytes = (kChampionRecords - 1) * kChampionRecordSize;
  error->clear();
  auto fail = [&](std::string reason) {
    if (error->empty()) *error = std::move(reason);
  };
  ChampionList list;
  list.fill(ChampionRecord::FromTexts("", ""));
  list.back() = winner;

  int raw = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (raw < 0) {
    fail(errno == EISDIR ? "CHAMP.DAT is a folder, not a file" : FailureReason(errno));
    raw = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // what can be read is shown
  }
  ChampionsFd fd(raw);
  struct stat st {};
  const bool usable = fd.get() >= 0 && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  if (fd.get() >= 0 && !usable) fail("CHAMP.DAT is not an ordinary file");
  bool writable = usable && error->empty();
  int writeError = 0;
  if (writable && !WriteAll(fd.get(), reinterpret_cast<const char*>(&winner), kChampionRecordSize,
                            kTopTenBytes, writeError)) {
    fail(FailureReason(writeError));
    writable = false;
  }
  if (usable) {
    // Only what the file held before record 11 was written: a file that was
    // missing or short has no records 1 to 10, and they read as blanks.
    std::vector<char> bytes(kTopTenBytes, ' ');
    const size_t held = static_cast<size_t>(std::min<off_t>(st.st_size, kTopTenBytes));
    size_t done = 0;
    while (done < held) {
      const ssize_t got =
          ::pread(fd.get(), bytes.data() + done, held - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail(FailureReason(errno));
      if (got <= 0) break;  // the records the file lacks stay blank
      done += static_cast<size_t>(got);
    }
    std::memcpy(list.data(), bytes.data(), kTopTenBytes);
  }
  // A winner with nothing won leaves the list as it was.
  if (ScoreValue(std::string_view(winner.score.data(), winner.score.size())) == 0) return list;
  SortChampions(list);
  if (writable && (!WriteAll(fd.get(), reinterpret_cast<const char*>(list.data()), kTopTenBytes, 0,
                             writeError) ||
                   ::fsync(fd.get()) != 0))
    fail(FailureReason(writeError != 0 ? writeError : errno));
  return list;
}

}  // namespace spin
