#include "data/champions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "data/data_files.h"
#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "data/puzzle_file.h"
#include "data/record_file.h"
#include "machine/console.h"

namespace spin {

namespace {

std::span<const char> ListBytes(const ChampionList& list) {
  static_assert(sizeof(ChampionRecord) == kChampionRecordSize);
  return {reinterpret_cast<const char*>(list.data()), sizeof list};
}

// The list with the winner in place 11, sorted unless the winner has won
// nothing: then the list stays as it was.
ChampionList EnteredList(ChampionList list, const ChampionRecord& winner) {
  list.back() = winner;
  if (ScoreValue(std::string_view(winner.score.data(), winner.score.size())) != 0)
    SortChampions(list);
  return list;
}

// A failure of the champions file.
FileError Failure(FileAction action, int error, FileProblem problem = FileProblem::System) {
  return {.action = action, .file = kChampionsFileName, .error = error, .problem = problem};
}

FileError NotAFile(mode_t mode) {
  return {.action = FileAction::Read,
          .file = kChampionsFileName,
          .problem = FileProblem::NotAFile,
          .mode = mode};
}

// The time a writer holds the lock, from its read to its write, made longer
// for the tests that race two writers: SPINWORD_TEST_CHAMP_HOLD seconds.
void HoldForTests() {
  const char* seconds = std::getenv("SPINWORD_TEST_CHAMP_HOLD");
  if (!seconds) return;
  const double s = std::strtod(seconds, nullptr);
  if (s > 0 && s <= 10) std::this_thread::sleep_for(std::chrono::duration<double>(s));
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

Expected<void, FileError> WriteDefaultChampions(const std::filesystem::path& file) {
  for (int attempt = 1;; ++attempt) {
    bool created = false;
    FileDescriptor fd = OpenDataFile(file, O_RDWR);
    if (!fd && errno == ENOENT) {
      // O_EXCL, so that the undo below removes only a file made here.
      fd = OpenDataFile(file, O_RDWR | O_CREAT | O_EXCL);
      created = fd.IsOpen();
    }
    if (!fd) return Unexpected(OpenFailure(file, errno, FileAction::Write));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return Unexpected(Failure(FileAction::Read, errno));
    if (!S_ISREG(st.st_mode)) return Unexpected(NotAFile(st.st_mode));
    // A game ending meanwhile enters its winner before the reset or after
    // it, never into the list the reset has just replaced.
    if (LockRecordFile(fd.get(), file, true) == RecordFileLock::Replaced) {
      if (attempt < kLockAttempts) continue;
      return Unexpected(Failure(FileAction::Write, 0, FileProblem::KeptReplacing));
    }
    HoldForTests();
    const int error = WriteRecords(fd.get(), 0, ListBytes(DefaultChampions()));
    if (error == 0) return {};
    if (created) (void)::unlink(file.c_str());
    return Unexpected(Failure(FileAction::Write, error));
  }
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

EnteredChampion EnterChampion(const std::filesystem::path& file, const ChampionRecord& winner) {
  ChampionList list;
  for (int attempt = 1;; ++attempt) {
    std::optional<FileError> notKept;
    list.fill(ChampionRecord::FromTexts("", ""));
    FileDescriptor fd = OpenDataFile(file, O_RDWR | O_CREAT);
    bool writable = fd.IsOpen();
    if (!fd) {
      notKept = OpenFailure(file, errno, FileAction::Write);
      fd = OpenDataFile(file, O_RDONLY);  // what can be read is shown
    }
    struct stat st {};
    if (fd.IsOpen() && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
      if (!notKept) notKept = NotAFile(st.st_mode);
      return {EnteredList(list, winner), notKept};
    }
    if (fd.IsOpen()) {
      // Held from the read to the write, so that two games ending together
      // both enter their winners, and a reset is not undone by a list read
      // before it.
      if (LockRecordFile(fd.get(), file, true) == RecordFileLock::Replaced) {
        if (attempt < kLockAttempts) continue;
        if (!notKept) notKept = Failure(FileAction::Write, 0, FileProblem::KeptReplacing);
        return {EnteredList(list, winner), notKept};
      }
      // Records the file lacks read as blanks, below every score.
      std::span<char> topTen(reinterpret_cast<char*>(list.data()),
                             (kChampionRecords - 1) * kChampionRecordSize);
      if (int e = ReadRecords(fd.get(), 0, topTen, ' '); e != 0) {
        if (!notKept) notKept = Failure(FileAction::Read, e);
        writable = false;
      }
      HoldForTests();
    }
    list = EnteredList(list, winner);
    if (writable) {
      // The top ten and the winner in record 11, in one write: a file that was
      // short gets blanks for the records it lacked.
      ChampionList records = list;
      records.back() = winner;
      if (int e = WriteRecords(fd.get(), 0, ListBytes(records)); e != 0)
        notKept = Failure(FileAction::Write, e);
    }
    return {list, notKept};
  }
}

}  // namespace spin
