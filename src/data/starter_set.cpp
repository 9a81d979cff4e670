#include "data/starter_set.h"

#include <fcntl.h>

#include <utility>

#include "data/data_files.h"
#include "data/file_descriptor.h"
#include "data/puzzle_file.h"
#include "data/record_file.h"

namespace spin {

namespace {

// Waits while another SPINWORD imports into `folder` (a first start filling
// it, say): imports hold the folder's lock for their run.
void WaitForImportsIn(const std::filesystem::path& folder) {
  if (FileDescriptor fd = FileDescriptor::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    (void)LockRecordFile(fd.get(), folder, true);
}

}  // namespace

Expected<bool, StarterSetFailure> PutStarterSet(const std::filesystem::path& starter,
                                                const std::filesystem::path& folder) {
  using Step = StarterSetFailure::Step;
  const auto failed = [](Step step, FileError error) {
    return Unexpected(StarterSetFailure{step, std::move(error)});
  };
  const std::filesystem::path target = PuzzleFileIn(folder);
  if (NameTaken(target)) return false;
  PuzzleFile from;
  if (auto opened = from.Open(starter, PuzzleFileUse::Export); !opened)
    return failed(Step::OpeningStarter, std::move(opened.error()));
  auto records = from.ReadAll();
  if (!records) return failed(Step::ReadingStarter, std::move(records.error()));
  PuzzleFile to;
  for (int attempt = 1;; ++attempt) {
    auto opened = to.Open(target, PuzzleFileUse::Import);
    if (NameTaken(target)) return false;  // made meanwhile by another SPINWORD
    if (opened) break;
    // The folder in use: once the other import lets go, its file is there.
    if (attempt == kLockAttempts) return failed(Step::OpeningFile, std::move(opened.error()));
    WaitForImportsIn(folder);
  }
  if (auto replaced = to.Replace(*records); !replaced) {
    // In place but not made lasting is said; another program's file is not
    // the starter set's failure.
    if (replaced.error().problem != FileProblem::NotLasting && NameTaken(target)) return false;
    return failed(Step::WritingFile, std::move(replaced.error()));
  }
  return true;
}

}  // namespace spin
