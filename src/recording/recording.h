// A game recorded as it is played, and played back exactly.
//
// The program sees the world only through its host: the clock readings it
// makes and the keys it finds when it looks at the keyboard. A recording
// holds exactly those, in the order the program met them, in the key script
// language: every reading of the clock, every look at the keyboard (with the
// keys found and their time), and before each key the screen's checksum. A
// replay gives the program the same readings and keys at the same calls, so
// that the random draws (seeded from the time of day), the countdowns and
// everything else come out the same, and stops where the screen or the
// program's calls no longer match the recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/file_descriptor.h"
#include "machine/host.h"
#include "recording/key_script.h"

namespace spin {

// A data file's fingerprint: its bytes' 64-bit FNV-1a hash in 16 hexadecimal
// digits, or "none" when there is no such file.
std::string FileFingerprint(const std::filesystem::path& file);
// A short checksum of what the screen shows and where its cursor is.
uint32_t ScreenChecksum(const Screen& screen);

// A host in front of another: the screen, the sound and the phase go on to
// the inner one as they come; the clock and the keyboard are the wrapper's.
class HostInFront : public Host {
 public:
  explicit HostInFront(Host& inner) : inner_(inner) {}
  void Present(const Machine& machine) override { inner_.Present(machine); }
  void PlayTone(const ToneEvent& tone) override { inner_.PlayTone(tone); }
  void StopSound(double at) override { inner_.StopSound(at); }
  void Click(double at) override { inner_.Click(at); }
  void EnterPhase(const char* name) override { inner_.EnterPhase(name); }

 protected:
  Host& inner_;
};

// Wraps the host a game is played on and writes down what the program gets
// from it, a line at a time: each key's line is written the moment the key
// comes, so the file is whole up to the last key whatever ends the program.
class Recorder : public HostInFront {
 public:
  // Makes `file` anew and writes the header: the start clock, the data
  // folder and its files' fingerprints. nullptr and `error` when it cannot.
  static std::unique_ptr<Recorder> Create(Host& inner, const std::filesystem::path& file,
                                          const std::filesystem::path& dataDir, std::string* error);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  double Elapsed() override;
  double StartTimeOfDay() override { return start_; }
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;

  // The program has ended: the readings not yet written and the checksum
  // of the screen it ended on.
  void Finish(const Screen& screen);
  // Writes the clock readings not yet written, so that the file holds the
  // game so far (the page's "Save recording" copies it while the game goes on).
  void Flush() { EndClockLine(); }

 private:
  Recorder(Host& inner, FileDescriptor fd);
  template <typename Call>
  void Look(Machine& machine, Call&& call);
  void AddWord(const std::string& word);
  void WriteLine(const std::string& line);
  void EndClockLine();

  FileDescriptor fd_;
  double start_ = 0;
  double last_ = 0;
  std::string clockLine_;
  bool finished_ = false;
};

// A recording read and checked.
struct Recording {
  double timeOfDay = 0;
  std::vector<std::pair<std::string, std::string>> files;  // name, fingerprint
  std::optional<std::filesystem::path> folder;
  KeyScript script;
};
std::variant<Recording, ScriptError> ReadRecording(std::string_view text);
// One line for each data file in `dir` that is not the one recorded.
std::vector<std::string> FilesThatDiffer(const Recording& recording,
                                         const std::filesystem::path& dir);

// Plays a recording back to the program. `out` shows the screen, plays the
// sound and lets time pass: with `paced`, a window watched at the pace the
// game was played; otherwise the headless host, whose virtual clock moves
// with the recording's.
class Replayer : public HostInFront {
 public:
  Replayer(Host& out, Recording recording, bool paced);

  double Elapsed() override;
  double StartTimeOfDay() override { return recording_.timeOfDay; }
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;

  // The program has ended: its last screen is checked against the
  // recording's end.
  void Finish(const Screen& screen);
  // Where the replay left the recording, or "" when it never did.
  const std::string& Drift() const { return drift_; }
  // The recording came to its end, or the replay left it.
  bool Ended() const { return ended_; }
  // The clock as the program last read it.
  double Now() const { return now_; }
  int KeysGiven() const { return keysGiven_; }

 private:
  void ReadNext();
  void Look(Machine& machine, std::optional<double> until);
  // Compares a <check> that is next with the screen.
  void CheckScreen(const Screen& screen);
  [[noreturn]] void Drifted(const std::string& what);
  [[noreturn]] void RecordingEnds();

  Recording recording_;
  KeyScriptReader reader_;
  std::optional<ScriptItem> next_;
  bool paced_;
  bool ended_ = false;
  double now_ = 0;
  int keysGiven_ = 0;
  std::string lastKey_;  // "KEY at line N"
  std::string drift_;
};

// A copy of a data folder's files in a new temporary folder, removed with
// the object: a replay reads the recorded files and never writes them.
class FolderCopy {
 public:
  static std::unique_ptr<FolderCopy> Make(const std::filesystem::path& from, std::string* error);
  ~FolderCopy();
  FolderCopy(const FolderCopy&) = delete;
  FolderCopy& operator=(const FolderCopy&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  FolderCopy() = default;
  std::filesystem::path path_;
};

// A recording made ready to be played back: read and checked, and the
// folder it plays in, a temporary copy of the given one when asked for.
struct ReplayStart {
  Recording recording;
  std::unique_ptr<FolderCopy> copy;
  std::filesystem::path dir;
};
// Reads `text` as a recording to replay in `folder` (or in a copy of it,
// with `onCopy`). A data file that is not the one recorded is said on `err`
// and the replay goes on; nothing, with the reason on `err`, when it cannot
// be replayed (a bad recording, a folder that cannot be copied).
std::optional<ReplayStart> StartReplay(std::string_view text, const std::filesystem::path& folder,
                                       bool onCopy, std::ostream& err);

}  // namespace spin
