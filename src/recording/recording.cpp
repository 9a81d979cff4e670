/*
 * Records and replays a game through its host. A Recorder wraps the real host and writes each
 * clock reading, each look at the keyboard, the keys found and a screen checksum to a file as
 * lines of the key script. It writes line by line and keeps the bytes the file refuses.
 * ReadRecording and StartReplay check a recording, lay out its data files and pick the folder it
 * plays in. A Replayer then answers the program's clock reads and keyboard reads from the
 * recording, and ends the run by throwing RunEnded when the recording is used up or the program's
 * calls or screen stop matching it.
 */
#include "recording/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "recording/base64.h"
#include "recording/fingerprint.h"

namespace spin {

namespace {

// A data file's bytes go into the header as lines of 76 base64 characters.
constexpr size_t kDataBytesPerLine = 57;

// A clock value as the program is given it: on the recording's grid of a
// microsecond, never before the real time.
// (The product may round down to a whole number: then the next one.)
double OnGrid(double seconds) {
  // Rounds up to a whole microsecond. The quotient can still fall just under `seconds`, and then
  // the next microsecond is used. For example 0.1234567 gives 123457 microseconds, and 0.123457 is
  // returned.
  const double micros = std::ceil(seconds * 1e6);
  return micros / 1e6 >= seconds ? micros / 1e6 : (micros + 1) / 1e6;
}

// Names the item the replay met instead of the one the program asked for, for drift messages.
std::string Describe(const ScriptItem& item) {
  switch (item.kind) {
    case ScriptItem::Key: return "the key " + KeyToken(item.key);
    case ScriptItem::Clock: return "a clock reading (" + ClockText(item.seconds) + ")";
    case ScriptItem::Poll: return "a look at the keyboard";
    case ScriptItem::Check: return "the screen's checksum";
    default: return "a header item";
  }
}

}  // namespace

// Hashes the mode, row count, cursor place and visibility, then either three bytes per text cell
// or the raw pixels, then the palette.
uint32_t ScreenChecksum(const Screen& s) {
  Fingerprint f;
  const int head[] = {static_cast<int>(s.mode), s.rows, s.cursorRow, s.cursorCol,
                      s.cursorVisible ? 1 : 0};
  f.Add(head, sizeof head);
  if (s.mode == ScreenMode::Text) {
    for (const TextCell& c : s.cells) {
      const uint8_t cell[] = {c.ch, c.fg, c.bg};
      f.Add(cell, sizeof cell);
    }
  } else {
    f.Add(s.pixels.data(), s.pixels.size());
  }
  f.Add(s.palette.colors.data(), sizeof s.palette.colors);
  const uint64_t h = f.Value();
  // Folds the 64-bit fingerprint to 32 bits by xoring its two halves.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// --- The file ---

RecordingFile RecordingFile::Open(const std::filesystem::path& file, std::string* error) {
  const auto cannot = [&](const std::string& why) {
    *error = "cannot write " + Shown(file) + ": " + why;
    return RecordingFile{};
  };
  const auto failed = [&](int e) { return FileErrorText({FileAction::Write, "", e}); };
  RecordingFile r;
  r.path = file;
  struct stat there {};
  // The file counts as made here only if lstat found nothing at the path, so Discard never removes
  // a file that was already there.
  r.made = ::lstat(file.c_str(), &there) != 0;
  // Without waiting: a named pipe with no reader is refused, not waited on;
  // and not cut short before it is known to be an ordinary file.
  r.fd = FileDescriptor::Open(file, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  const auto notAFile = [](mode_t mode) {
    return FileErrorText(
        {.action = FileAction::Write, .problem = FileProblem::NotAFile, .mode = mode});
  };
  struct stat st {};
  // ENXIO on a non-blocking write open is a FIFO or socket with no reader; stat supplies its mode
  // for the message.
  if (!r.fd && errno == ENXIO && ::stat(file.c_str(), &st) == 0)  // a pipe or socket
    return cannot(notAFile(st.st_mode));
  if (!r.fd) return cannot(failed(errno));
  if (::fstat(r.fd.get(), &st) != 0) return cannot(failed(errno));
  // The file is opened without O_TRUNC, so anything that is not an ordinary file is refused before
  // it is truncated below.
  if (!S_ISREG(st.st_mode)) return cannot(notAFile(st.st_mode));
  ::fcntl(r.fd.get(), F_SETFL, ::fcntl(r.fd.get(), F_GETFL) & ~O_NONBLOCK);
  // The first line shows that the file takes writing at all.
  int e = ::ftruncate(r.fd.get(), 0) == 0 ? 0 : errno;
  // A failed truncate or first line means the target takes nothing; the file is removed if it was
  // made here.
  if (e == 0)
    e = r.fd.WriteAll("# SPINWORD " SPINWORD_VERSION
                      " recording; play it back with: spinword --headless --replay FILE\n");
  if (e != 0) {
    r.Discard();
    return cannot(failed(e));
  }
  return r;
}

// Closes the file first. Clearing `made` makes a second call remove nothing.
void RecordingFile::Discard() {
  fd.Reset();
  // Unlinks by path, which can delete whatever now stands at that path if it was swapped after
  // Open.
  if (made) ::unlink(path.c_str());
  made = false;
}

// --- Recording ---

Recorder::Recorder(Host& inner, RecordingFile file, const std::filesystem::path& dataDir)
    : OutputForwardingHost(inner),
      fd_(std::move(file.fd)),
      shownName_(Shown(file.path)),
      dataDir_(dataDir) {}

Recorder::~Recorder() = default;

std::unique_ptr<Recorder> Recorder::Create(Host& inner, RecordingFile file,
                                           const std::filesystem::path& dataDir) {
  std::unique_ptr<Recorder> r(new Recorder(inner, std::move(file), dataDir));
  // Floored to a microsecond so the six-decimal ClockText written here reads back as exactly the
  // start_ the program is given.
  r->start_ = std::floor(inner.StartTimeOfDay() * 1e6) / 1e6;
  r->WriteLine("<time-of-day " + ClockText(r->start_) + ">");
  // The data files follow the time-of-day line; ReadRecording fails on a recording without that
  // line.
  r->WriteDataFiles();
  return r;
}

std::unique_ptr<Recorder> Recorder::Create(Host& inner, const std::filesystem::path& file,
                                           const std::filesystem::path& dataDir,
                                           std::string* error) {
  RecordingFile opened = RecordingFile::Open(file, error);
  if (!opened) return nullptr;
  return Create(inner, std::move(opened), dataDir);
}

void Recorder::WriteDataFiles() {
  // Pending clock words go out first, so that data files written mid-game stand after the readings
  // made before them.
  EndClockLine();
  for (const DataFileKind& kind : kDataFiles) {
    const DataFileBytes file = ReadDataFile(dataDir_, kind);
    std::string item = "<file " + std::string(kind.name) + " " + file.Fingerprint();
    // A file that was not read gets a line with no size; the replay then takes it as holding no
    // bytes.
    if (file.status != DataFileBytes::Read) {
      unwritten_ += item + ">\n";
      continue;
    }
    unwritten_ += item + " " + std::to_string(file.bytes.size()) + ">\n";
    const std::string_view bytes = file.bytes;
    // 57 bytes make 76 base64 characters. A 120-byte file takes three data lines of 57, 57 and 6
    // bytes.
    for (size_t at = 0; at < bytes.size(); at += kDataBytesPerLine)
      unwritten_ += "<data " + ToBase64(bytes.substr(at, kDataBytesPerLine)) + ">\n";
  }
  WriteKept();
}

void Recorder::Say(const std::string& sentence) {
  // With no listener yet, only the latest sentence is kept; earlier ones are overwritten.
  if (said_)
    said_(sentence);
  else
    unheard_ = sentence;
}

void Recorder::OnTrouble(std::function<void(const std::string&)> said) {
  said_ = std::move(said);
  // The kept sentence is said once, to the first listener.
  if (said_ && !unheard_.empty()) said_(unheard_);
  unheard_.clear();
}

void Recorder::WriteLine(const std::string& line) {
  unwritten_ += line;
  unwritten_ += '\n';
  WriteKept();
}

void Recorder::WriteKept() {
  if (stopped_) {
    unwritten_.clear();
    return;
  }
  size_t done = 0;
  const int error = fd_.WriteAll(unwritten_, &done);
  // A partial write drops only what was taken. The rest goes first on the next write, so a line
  // cut by a refusal is finished before any new line starts.
  unwritten_.erase(0, done);
  if (error == 0) {
    // Reported only after a refusal, so ordinary writes say nothing.
    if (refused_) Say("the recording " + shownName_ + " is written again; nothing of it was lost");
    refused_ = false;
    return;
  }
  const std::string why = FileErrorText({FileAction::Write, "", error});
  // Past kMaxUnwritten the recording stops for good. Every later write is then dropped at the top
  // of this method.
  if (unwritten_.size() > kMaxUnwritten) {
    stopped_ = true;
    unwritten_ = std::string();
    Say("the recording " + shownName_ + " stops here (" + why +
        "); it replays up to its last whole line");
  } else if (!refused_) {
    // `refused_` keeps repeated failures from saying the same thing on every write.
    refused_ = true;
    Say("cannot write the recording " + shownName_ + ": " + why +
        "; the game goes on, and what is not written is kept for when it can be");
  }
}

void Recorder::EndClockLine() {
  // Clock readings and "-" polls share one line until it passes 90 characters or a key, a file or
  // the end comes.
  if (clockLine_.empty()) return;
  WriteLine("<clock" + clockLine_ + ">");
  clockLine_.clear();
}

void Recorder::AddWord(const std::string& word) {
  clockLine_ += " " + word;
  if (clockLine_.size() > 90) EndClockLine();
}

double Recorder::Elapsed() {
  // The returned value never goes backwards and is exactly the one written, so a replay can give
  // the program the same double.
  last_ = std::max(last_, OnGrid(inner_.Elapsed()));
  AddWord(ClockText(last_));
  return last_;
}

template <typename Call>
void Recorder::RecordKeysFound(Machine& machine, Call&& call) {
  std::vector<PhysicalKey> keys;
  // Keys pressed during the inner call land in this local log; it is unhooked on both the normal
  // and the throwing path, so it never points at a dead vector.
  machine.keyboard.pressLog = &keys;
  try {
    call();
  } catch (...) {
    // The window was closed or the program ended: the keys of this look
    // never reach the program.
    machine.keyboard.pressLog = nullptr;
    throw;
  }
  machine.keyboard.pressLog = nullptr;
  // A look that found nothing becomes a "-" word, which the replay reads as a Poll.
  if (keys.empty()) {
    AddWord("-");
    return;
  }
  EndClockLine();
  // All keys of one look share one time. It is not saved in last_, so the next clock reading may
  // still equal it.
  const std::string at = ClockText(std::max(last_, OnGrid(inner_.Elapsed())));
  std::string line = "<check " + Hex(ScreenChecksum(machine.screen), 8) + ">";
  for (const PhysicalKey& key : keys) line += " <at " + at + "> " + KeyToken(key);
  WriteLine(line);
}

void Recorder::BeforeKeyRead(Machine& machine) {
  RecordKeysFound(machine, [&] { inner_.BeforeKeyRead(machine); });
}

void Recorder::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  RecordKeysFound(machine, [&] { inner_.WaitUntil(machine, until, wakeOnKey); });
}

void Recorder::Finish(const Screen& screen) {
  // Finish may be called more than once; only the first call writes the final checksum.
  if (finished_) return;
  finished_ = true;
  EndClockLine();
  WriteLine("<check " + Hex(ScreenChecksum(screen), 8) + ">  # the screen at the end");
  // Bytes still kept after a refusal mean the file ends early; a stopped recording has already
  // said so.
  if (!unwritten_.empty() && !stopped_)
    Say("the recording " + shownName_ +
        " could not be written to its end; it replays up to its last whole line");
}

// --- Reading ---

bool Recording::HoldsItsFiles() const {
  // An empty list fails, and so does any file that was neither carried whole nor recorded as
  // absent.
  return !files.empty() && std::all_of(files.begin(), files.end(), [](const RecordedFile& f) {
    return f.bytes || f.fingerprint == "none";
  });
}

std::variant<Recording, ScriptError> ReadRecording(std::string_view text) {
  Recording r;
  // A last line without its line end was cut short: left out.
  if (!text.empty() && text.back() != '\n') {
    r.cutLine = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const size_t end = text.rfind('\n');
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  }
  auto parsed = ParseKeyScript(text);
  if (auto* e = std::get_if<ScriptError>(&parsed)) return *e;
  r.script = std::move(std::get<KeyScript>(parsed));
  KeyScriptReader reader(r.script.text);
  ScriptItem item;
  ScriptError error;
  bool timeOfDay = false;
  // Only the header is read here; the first item that is not a header item ends the loop.
  while (reader.Next(item, error) == KeyScriptReader::Item) {
    if (item.kind == ScriptItem::TimeOfDay) {
      r.timeOfDay = item.seconds;
      timeOfDay = true;
    } else if (item.kind == ScriptItem::File) {
      r.files.push_back({item.name, item.fingerprint, std::nullopt});
      if (item.size) r.files.back().bytes.emplace();
    } else if (item.kind == ScriptItem::Data) {
      r.files.back().bytes->append(item.bytes);  // the reader has checked it follows its file
    } else if (item.kind == ScriptItem::Folder) {
      r.folder = item.name;
    } else {
      break;
    }
  }
  // This is checked only after the loop, so a header without time-of-day fails even when its other
  // items are correct.
  if (!timeOfDay)
    return ScriptError{1, "", "a recording starts with <time-of-day S>, the clock it was made at"};
  return r;
}

std::vector<std::string> FilesThatDiffer(const Recording& recording,
                                         const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const RecordedFile& recorded : recording.files) {
    const DataFileBytes here = ReadDataFile(dir, *DataFileNamed(recorded.name));
    // A file recorded as "unread" is reported whatever is in `dir` now; the other files are
    // compared by fingerprint.
    if (recorded.fingerprint == "unread")
      lines.push_back(recorded.name + " could not be read when the game was recorded");
    else if (here.status == DataFileBytes::NotRead)
      lines.push_back(recorded.name +
                      " cannot be compared with the recorded one: " + FileErrorText(*here.failure));
    else if (here.Fingerprint() != recorded.fingerprint)
      lines.push_back(recorded.name + " is not the recorded one (fingerprint " +
                      here.Fingerprint() + ", recorded " + recorded.fingerprint + ")");
  }
  return lines;
}

// --- Replay ---

Replayer::Replayer(Host& out, Recording recording, bool paced, std::filesystem::path dir)
    : OutputForwardingHost(out),
      recording_(std::move(recording)),
      reader_(recording_.script.text),
      paced_(paced),
      dir_(std::move(dir)) {
  // reader_ points into recording_'s text, which is declared and built before it. ReadNext then
  // loads the first item the program will meet.
  ReadNext();
}

void Replayer::ReadNext() {
  ScriptItem item;
  ScriptError error;
  // The script was checked whole: no error comes now. The header and any
  // snapshot have nothing to give the program; the data files it holds
  // further on are laid out as they come.
  while (reader_.Next(item, error) == KeyScriptReader::Item) {
    // These items give the program nothing and are skipped at any place.
    if (item.kind == ScriptItem::TimeOfDay || item.kind == ScriptItem::Folder ||
        item.kind == ScriptItem::Snap)
      continue;
    // Header files were laid out by StartReplay. Only files recorded after the first game item are
    // written here.
    if (item.kind == ScriptItem::File || item.kind == ScriptItem::Data) {
      if (!inHeader_) TakeFile(item);
      continue;
    }
    // The first item that is not a header item closes the header for good.
    inHeader_ = false;
    next_ = std::move(item);
    return;
  }
  next_.reset();
}

void Replayer::TakeFile(ScriptItem& item) {
  if (item.kind == ScriptItem::File) {
    taking_ = RecordedFile{item.name, item.fingerprint, std::nullopt};
    if (item.size) taking_->bytes.emplace();
    // A file of some bytes is whole at its last <data ...>.
    takingOwed_ = item.size.value_or(0);
    // A file with a size waits for its data lines. A file without one is handled at once: removed
    // if recorded as "none", otherwise reported.
    if (takingOwed_ > 0) return;
  } else if (taking_ && taking_->bytes) {
    taking_->bytes->append(item.bytes);
    // Subtracting at most what is still owed keeps the count from wrapping if a data line carries
    // more.
    takingOwed_ -= std::min<uint64_t>(takingOwed_, item.bytes.size());
    if (takingOwed_ > 0) return;
  }
  // With no folder to play in, files are neither written nor removed.
  if (!taking_ || dir_.empty()) return;
  const RecordedFile file = std::move(*taking_);
  taking_.reset();
  std::string trouble;
  std::error_code ec;
  if (file.bytes)
    trouble = WriteWholeFile(dir_ / file.name, *file.bytes);
  else if (file.fingerprint == "none")
    std::filesystem::remove(dir_ / file.name, ec);
  else
    trouble = "the recording does not hold " + file.name + " as it was changed";
  // Only the first trouble is kept. It ends the replay at the program's next clock read or
  // keyboard read, not here.
  if (fileTrouble_.empty()) fileTrouble_ = trouble;
}

void Replayer::Drifted(const std::string& what) {
  // The line is that of the unmatched item, or 0 when the recording has run out.
  drift_ = "line " + std::to_string(next_ ? next_->line : 0) + ": " + what + "; " +
           (lastKey_.empty() ? "before the first key" : "the last key given was " + lastKey_);
  ended_ = true;
  throw RunEnded{ExitStatus::Failed};
}

void Replayer::RecordingEnds() {
  ended_ = true;
  throw RunEnded{ExitStatus::Done};
}

double Replayer::Elapsed() {
  // After the end, the clock stays at the last value given.
  if (ended_) return now_;
  if (!fileTrouble_.empty()) Drifted(fileTrouble_);
  if (!next_) RecordingEnds();
  // The program must meet a recorded clock reading exactly where the recording has one.
  if (next_->kind != ScriptItem::Clock)
    Drifted("the program reads the clock where the recording has " + Describe(*next_));
  now_ = next_->seconds;
  ReadNext();
  return now_;
}

void Replayer::CheckScreen(const Screen& screen) {
  // A missing or non-check item is left for the caller; only a check that stands next is compared
  // and used up.
  if (!next_ || next_->kind != ScriptItem::Check) return;
  const uint32_t sum = ScreenChecksum(screen);
  if (sum != next_->check)
    Drifted("the screen is not the recorded one (checksum " + Hex(sum, 8) + ", recorded " +
            Hex(next_->check, 8) + ")");
  ReadNext();
}

void Replayer::GiveRecordedKeys(Machine& machine, std::optional<double> until) {
  if (ended_) return;
  if (!fileTrouble_.empty()) Drifted(fileTrouble_);
  CheckScreen(machine.screen);
  if (!next_) RecordingEnds();
  // The time passes as it did: in the window at the pace it was played, on
  // the virtual clock at once.
  double to = now_;
  // A key waits for its recorded time. For example, with now_ 3.2 and <at 5.0>, the host waits
  // until 5.0 before pressing.
  if (next_->kind == ScriptItem::Key && next_->at) to = std::max(to, *next_->at);
  // A poll inside a finite wait lets the wait run to its end, as it did when recorded.
  if (next_->kind == ScriptItem::Poll && until && *until != kForever) to = std::max(to, *until);
  if (to > inner_.Elapsed()) inner_.WaitUntil(machine, to, false);
  if (next_->kind == ScriptItem::Poll) {
    ReadNext();
    return;
  }
  if (next_->kind != ScriptItem::Key)
    Drifted("the program looks at the keyboard where the recording has " + Describe(*next_));
  // Every consecutive key item is pressed in this one look, as one look found them all when
  // recording.
  while (next_ && next_->kind == ScriptItem::Key) {
    machine.keyboard.Press(next_->key);
    ++keysGiven_;
    lastKey_ = KeyToken(next_->key) + " at line " + std::to_string(next_->line);
    if (next_->at) now_ = std::max(now_, *next_->at);
    ReadNext();
  }
}

void Replayer::BeforeKeyRead(Machine& machine) {
  // The inner host takes its keyboard turn only in a paced replay, before the recording's keys are
  // given.
  if (paced_ && !ended_) inner_.BeforeKeyRead(machine);
  GiveRecordedKeys(machine, std::nullopt);
}

// wakeOnKey is ignored: recorded keys come only at their recorded looks.
void Replayer::WaitUntil(Machine& machine, double until, bool) { GiveRecordedKeys(machine, until); }

void Replayer::Finish(const Screen& screen) {
  // After a drift nothing more is checked, so the first drift message stays.
  if (!drift_.empty()) return;
  // The program has already ended, so a RunEnded thrown by a drift here is swallowed; drift_ is
  // set before it is thrown.
  try {
    if (!ended_) {
      CheckScreen(screen);
      if (next_) Drifted("the program ended where the recording goes on with " + Describe(*next_));
    }
  } catch (const RunEnded&) {
  }
}

// --- Starting a replay ---

namespace {

// The data files of an older recording, copied from the folder it names
// into `into`: "" or why they cannot be.
std::string CopyDataFiles(const std::filesystem::path& from, ReplayFolder& into) {
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing.
  const auto status = std::filesystem::status(from, ec);
  const std::string named =
      "the recording holds no data files, and the folder it names, " + Shown(from) + ", ";
  if (!std::filesystem::exists(status)) return named + "does not exist";
  if (!std::filesystem::is_directory(status)) return named + "is not a folder";
  for (const DataFileKind& kind : kDataFiles) {
    const DataFileBytes file = ReadDataFile(from, kind);
    if (file.status == DataFileBytes::NotRead)
      return "cannot copy " + Shown(from / kind.name) + ": " + FileErrorText(*file.failure);
    // A file in neither read state is absent from the folder and is not copied.
    if (file.status == DataFileBytes::Read)
      if (std::string error = into.Write(kind.name, file.bytes); !error.empty()) return error;
  }
  return {};
}

}  // namespace

std::optional<ReplayStart> StartReplay(std::string_view text,
                                       const std::optional<std::filesystem::path>& dir,
                                       std::ostream& err) {
  const auto say = [&](const std::string& sentence) {
    err << "spinword: --replay: " << sentence << "\n";
  };
  const std::string withDir = "; give a folder that holds the recorded files with --dir";
  auto read = ReadRecording(text);
  if (auto* e = std::get_if<ScriptError>(&read)) {
    say("line " + std::to_string(e->line) + (e->token.empty() ? "" : ", token " + e->token) + ": " +
        e->message);
    return std::nullopt;
  }
  ReplayStart start{std::move(std::get<Recording>(read)), nullptr, {}, {}};
  const Recording& recording = start.recording;
  if (recording.cutLine)
    say("the recording's last line, line " + std::to_string(recording.cutLine) +
        ", is cut short; the replay plays up to the line before it");
  std::string error;
  // With --dir, the replay plays in that folder itself and writes its files there.
  if (dir) {
    start.dir = *dir;
    start.guarded = {{*dir}};
  } else if (recording.HoldsItsFiles() || recording.folder) {
    if (!(start.folder = ReplayFolder::Make(&error))) {
      say(error);
      return std::nullopt;
    }
    start.dir = start.folder->path();
    start.guarded = {{start.dir}};
    // Files recorded as absent have no bytes and are not written. Writing stops at the first
    // error.
    if (recording.HoldsItsFiles()) {
      for (const RecordedFile& file : recording.files)
        if (file.bytes && error.empty()) error = start.folder->Write(file.name, *file.bytes);
    } else {
      error = CopyDataFiles(*recording.folder, *start.folder);
      start.guarded.push_back({*recording.folder, "the recorded folder"});
    }
    if (!error.empty()) {
      say(error + (recording.HoldsItsFiles() ? "" : withDir));
      return std::nullopt;
    }
  } else {
    // Any other recording cannot be played without --dir; the message names the first unread file,
    // if any.
    const auto missing =
        std::find_if(recording.files.begin(), recording.files.end(),
                     [](const RecordedFile& f) { return f.fingerprint == "unread"; });
    say(missing != recording.files.end()
            ? "the recording does not hold " + missing->name +
                  ", which could not be read when the game was recorded" + withDir
            : "the recording holds no data files and names no folder" + withDir);
    return std::nullopt;
  }
  // A private folder filled from the recording holds exactly the recorded files and is not
  // compared. Copies from a named folder and a --dir folder are compared.
  if (!recording.HoldsItsFiles() || dir)
    for (const std::string& line : FilesThatDiffer(recording, start.dir))
      say(line + "; the replay may differ");
  return start;
}

}  // namespace spin
