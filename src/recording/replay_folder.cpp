#include "recording/replay_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "recording/fingerprint.h"

namespace spin {

namespace {

// --- What a signal removes ---

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kDataFileCount = std::size(kDataFiles);

// The replay folders a signal removes: their paths and their data files'
// paths, written before the slot is used, so that the handler only reads
// them and only unlinks and removes (calls a signal handler may make).
struct Slot {
  volatile sig_atomic_t used = 0;
  char folder[PATH_MAX] = {};
  char files[kDataFileCount][PATH_MAX] = {};
};
Slot slots[4];
int slotsUsed = 0;
struct sigaction before[std::size(kSignals)];
bool takenOver[std::size(kSignals)] = {};  // the handler is ours while a slot is used

void EndBySignal(int signal) {
  for (Slot& slot : slots) {
    if (!slot.used) continue;
    for (const char* file : slot.files) ::unlink(file);
    ::rmdir(slot.folder);
  }
  // The program then ends as the signal would have ended it.
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (kSignals[i] == signal) ::sigaction(signal, &before[i], nullptr);
  ::raise(signal);
}

// For the rest of the scope the signals wait, so that their handler never
// sees a slot half made.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Takes a slot for `folder` (signals held); -1 when none is free or the
// path is too long for one: the folder is then removed only with its object.
int TakeSlot(const std::filesystem::path& folder) {
  const std::string name = folder.string();
  if (name.size() + 16 >= PATH_MAX) return -1;
  for (size_t s = 0; s < std::size(slots); ++s) {
    Slot& slot = slots[s];
    if (slot.used) continue;
    std::strcpy(slot.folder, name.c_str());
    for (size_t i = 0; i < kDataFileCount; ++i)
      std::strcpy(slot.files[i], (folder / kDataFiles[i].name).c_str());
    slot.used = 1;
    if (slotsUsed++ == 0) {
      // Only a signal that would end the program is taken over: one that is
      // ignored (nohup) or handled (the window's) stays as it is.
      for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        ::sigaction(kSignals[i], nullptr, &now);
        takenOver[i] = now.sa_handler == SIG_DFL && !(now.sa_flags & SA_SIGINFO);
        if (!takenOver[i]) continue;
        before[i] = now;
        struct sigaction ours {};
        ours.sa_handler = EndBySignal;
        sigemptyset(&ours.sa_mask);
        for (int signal : kSignals) sigaddset(&ours.sa_mask, signal);
        ::sigaction(kSignals[i], &ours, nullptr);
      }
    }
    return static_cast<int>(s);
  }
  return -1;
}

void GiveSlotBack(int s) {
  if (s < 0) return;
  slots[s].used = 0;
  if (--slotsUsed > 0) return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (takenOver[i]) ::sigaction(kSignals[i], &before[i], nullptr);
}

}  // namespace

// --- The data files ---

std::string DataFileBytes::Fingerprint() const {
  switch (status) {
    case Read: return FingerprintOf(bytes);
    case Missing: return "none";
    case NotRead: break;
  }
  return "unread";
}

DataFileBytes ReadDataFile(const std::filesystem::path& folder, const DataFileKind& kind) {
  auto read = ReadWholeDataFile(folder / kind.name, kind.maxBytes);
  if (read) return {DataFileBytes::Read, std::move(*read), std::nullopt};
  if (read.error().problem == FileProblem::Missing) return {};
  return {DataFileBytes::NotRead, {}, std::move(read.error())};
}

std::string WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  const auto cannot = [&](int error) {
    return "cannot write " + Shown(file) + ": " + FileErrorText({FileAction::Write, "", error});
  };
  FileDescriptor fd = FileDescriptor::Open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (!fd) return cannot(errno);
  if (const int error = fd.WriteAll(bytes); error != 0) return cannot(error);
  if (const int error = fd.Close(); error != 0) return cannot(error);
  return {};
}

// --- The folder ---

std::unique_ptr<ReplayFolder> ReplayFolder::Make(std::string* error) {
  std::error_code ec;
  std::string name = (std::filesystem::temp_directory_path(ec) / "spinword-replay-XXXXXX").string();
  std::unique_ptr<ReplayFolder> folder(new ReplayFolder);
  SignalsHeld held;
  if (ec || ::mkdtemp(name.data()) == nullptr) {
    *error = "cannot make a folder for the replay's data files: " +
             FileErrorText({FileAction::Create, "", ec ? ec.value() : errno});
    return nullptr;
  }
  folder->path_ = name;
  folder->slot_ = TakeSlot(folder->path_);
  return folder;
}

ReplayFolder::~ReplayFolder() {
  SignalsHeld held;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  GiveSlotBack(slot_);
}

std::string ReplayFolder::Write(std::string_view name, std::string_view bytes) {
  return WriteWholeFile(path_ / std::string(name), bytes);
}

}  // namespace spin
