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
//
// A recording is whole on its own: its header holds the data files as they
// were when the program started, so that it replays anywhere, and it names
// no path of the machine it was made on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/data_files.h"
#include "data/file_descriptor.h"
#include "machine/host.h"
#include "recording/key_script.h"
#include "recording/replay_folder.h"

namespace spin {

// A short checksum of what the screen shows and where its cursor is.
uint32_t ScreenChecksum(const Screen& screen);

// A host in front of another: the screen, the sound and the phase go on to
// the inner one as they come; the clock and the keyboard are the wrapper's.
class OutputForwardingHost : public Host {
 public:
  explicit OutputForwardingHost(Host& inner) : inner_(inner) {}
  void Present(const Machine& machine) override { inner_.Present(machine); }
  void PlayTone(const ToneEvent& tone) override { inner_.PlayTone(tone); }
  void StopSound(double at) override { inner_.StopSound(at); }
  void Click(double at) override { inner_.Click(at); }
  void EnterPhase(const char* name) override { inner_.EnterPhase(name); }

 protected:
  Host& inner_;
};

// The file a game is recorded into, made anew with its first line written,
// before anything is played: a target that takes no recording at all (a
// folder, a device, a named pipe, a file of /proc, a full disk) is found here.
struct RecordingFile {
  // The open file, or none with the reason in `error`.
  static RecordingFile Open(const std::filesystem::path& file, std::string* error);
  explicit operator bool() const { return fd.IsOpen(); }
  // Removes a file made here, for a program that ends before it records.
  void Discard();

  FileDescriptor fd;
  std::filesystem::path path;
  bool made = false;  // the file did not exist before
};

// Wraps the host a game is played on and writes down what the program gets
// from it, a line at a time: each key's line is written the moment the key
// comes, so the file is whole up to the last key whatever ends the program.
// A write the file refuses (a full disk) does not stop the game: the bytes
// are kept, up to kMaxUnwritten, and written first when the file takes them
// again, so that no line is torn in the middle of the file.
class Recorder : public OutputForwardingHost {
 public:
  // The most kept for a file that takes nothing: past it the recording
  // stops. More than a header with the largest puzzle file (2.9 MB).
  static constexpr size_t kMaxUnwritten = 4 << 20;

  // Writes the header into `file`: the start clock and the data files of
  // `dataDir`, whole.
  static std::unique_ptr<Recorder> Create(Host& inner, RecordingFile file,
                                          const std::filesystem::path& dataDir);
  // Opens `file` and does the same; nullptr and `error` when it cannot.
  static std::unique_ptr<Recorder> Create(Host& inner, const std::filesystem::path& file,
                                          const std::filesystem::path& dataDir, std::string* error);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  double Elapsed() override;
  double StartTimeOfDay() override { return start_; }
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;

  // Called with a sentence when the file stops taking the recording, when it
  // takes it again, and when the recording stops for good.
  // What was to be said before there was anyone to hear it is said at once.
  void OnTrouble(std::function<void(const std::string&)> said);
  // The data files were changed from outside the program (the page's
  // import): they go into the recording again as they are now, and a replay
  // lays them out at the same place.
  void DataFilesChanged() { WriteDataFiles(); }
  // The program has ended: the readings not yet written and the checksum
  // of the screen it ended on.
  void Finish(const Screen& screen);
  // Writes the clock readings not yet written, so that the file holds the
  // game so far (the page's "Save recording" copies it while the game goes on).
  void Flush() { EndClockLine(); }

 private:
  Recorder(Host& inner, RecordingFile file, const std::filesystem::path& dataDir);
  // Runs `call`, a keyboard read or wait of the inner host, and writes what
  // it found: "-" for no key, else the screen's checksum and each key with
  // its time.
  template <typename Call>
  void RecordKeysFound(Machine& machine, Call&& call);
  void AddWord(const std::string& word);
  void WriteLine(const std::string& line);
  // Writes what the file has not taken yet.
  void WriteKept();
  void Say(const std::string& sentence);
  void EndClockLine();
  void WriteDataFiles();

  FileDescriptor fd_;
  std::string shownName_;
  std::filesystem::path dataDir_;
  double start_ = 0;
  double last_ = 0;
  std::string clockLine_;
  std::string unwritten_;
  bool refused_ = false;  // the file refused the last write
  bool stopped_ = false;  // the recording stopped for good
  bool finished_ = false;
  std::function<void(const std::string&)> said_;
  std::string unheard_;  // said before OnTrouble
};

// A data file as a recording names it: its fingerprint ("none" for no such
// file, "unread" for one the recording could not take in) and, when the
// recording holds them, its bytes.
struct RecordedFile {
  std::string name, fingerprint;
  std::optional<std::string> bytes;
};

// A recording read and checked.
struct Recording {
  double timeOfDay = 0;
  std::vector<RecordedFile> files;
  std::optional<std::filesystem::path> folder;  // named by older recordings
  KeyScript script;
  // The last line, cut short (the program writing it was ended, or its disk
  // was full) and left out; 0 when the recording ends with a whole line.
  int cutLine = 0;

  // The recording holds every data file it names, or says there was none.
  bool HoldsItsFiles() const;
};
std::variant<Recording, ScriptError> ReadRecording(std::string_view text);
// One line for each data file in `dir` that is not the one recorded.
std::vector<std::string> FilesThatDiffer(const Recording& recording,
                                         const std::filesystem::path& dir);

// Plays a recording back to the program. `out` shows the screen, plays the
// sound and lets time pass: with `paced`, a window watched at the pace the
// game was played; otherwise the headless host, whose virtual clock moves
// with the recording's. Data files the recording holds past its header are
// written into `dir` where the recording has them.
class Replayer : public OutputForwardingHost {
 public:
  Replayer(Host& out, Recording recording, bool paced, std::filesystem::path dir = {});

  double Elapsed() override;
  double StartTimeOfDay() override { return recording_.timeOfDay; }
  void BeforeKeyRead(Machine& machine) override;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override;

  // The program has ended by itself: its last screen is checked against the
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
  // A data file the recording holds in the middle: written when whole.
  void TakeFile(ScriptItem& item);
  // At a keyboard read or a wait (until `until`): checks the screen, lets
  // the time pass as recorded and presses the keys the recording has here.
  void GiveRecordedKeys(Machine& machine, std::optional<double> until);
  // Compares a <check> that is next with the screen.
  void CheckScreen(const Screen& screen);
  [[noreturn]] void Drifted(const std::string& what);
  [[noreturn]] void RecordingEnds();

  Recording recording_;
  KeyScriptReader reader_;
  std::optional<ScriptItem> next_;
  bool paced_;
  std::filesystem::path dir_;
  bool inHeader_ = true;
  std::optional<RecordedFile> taking_;  // a data file being read in the middle
  uint64_t takingOwed_ = 0;             // and the bytes of it still to come
  std::string fileTrouble_;             // a data file that could not be written
  bool ended_ = false;
  double now_ = 0;
  int keysGiven_ = 0;
  std::string lastKey_;  // "KEY at line N"
  std::string drift_;
};

// A recording made ready to be played back: read and checked, its data
// files laid out, and the folder it plays in.
struct ReplayStart {
  Recording recording;
  std::unique_ptr<ReplayFolder> folder;  // the private one, when it plays in one
  std::filesystem::path dir;             // where it plays
  // The folders whose data files no file the replay writes may take the
  // place of: where it plays, and the folder a copy was made of.
  std::vector<GuardedFolder> guarded;
};
// Reads `text` as a recording. With `dir` (--dir) the replay plays there and
// may write there. Without, it plays in a private folder: the recording's
// own data files are written into it, or, for an older recording that only
// names its folder, that folder's files are copied. A data file that is not
// the one recorded is said on `err` and the replay goes on; nothing, with
// the reason on `err`, when it cannot be replayed (a bad recording, files it
// cannot have).
std::optional<ReplayStart> StartReplay(std::string_view text,
                                       const std::optional<std::filesystem::path>& dir,
                                       std::ostream& err);

}  // namespace spin
