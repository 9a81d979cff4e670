#include "recording/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "program/program.h"

namespace spin {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// A clock value as the program is given it: on the recording's grid of a
// microsecond, never before the real time.
// (The product may round down to a whole number: then the next one.)
double OnGrid(double seconds) {
  const double micros = std::ceil(seconds * 1e6);
  return micros / 1e6 >= seconds ? micros / 1e6 : (micros + 1) / 1e6;
}

// The data files a recording names, in its folder.
std::pair<const char*, std::filesystem::path> DataFiles(const std::filesystem::path& dir, int i) {
  return i == 0 ? std::pair{"SPINWORD.DAT", Program::PuzzlePathIn(dir)}
                : std::pair{"CHAMP.DAT", Program::ChampionsPathIn(dir)};
}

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

std::string FileFingerprint(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "none";
  uint64_t h = kFnvOffset;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    h = Fnv(h, buffer, static_cast<size_t>(in.gcount()));
  return Hex(h, 16);
}

uint32_t ScreenChecksum(const Screen& s) {
  uint64_t h = kFnvOffset;
  const int head[] = {static_cast<int>(s.mode), s.rows, s.cursorRow, s.cursorCol,
                      s.cursorVisible ? 1 : 0};
  h = Fnv(h, head, sizeof head);
  if (s.mode == ScreenMode::Text) {
    for (const TextCell& c : s.cells) {
      const uint8_t cell[] = {c.ch, c.fg, c.bg};
      h = Fnv(h, cell, sizeof cell);
    }
  } else {
    h = Fnv(h, s.pixels.data(), s.pixels.size());
  }
  h = Fnv(h, s.palette.colors.data(), sizeof s.palette.colors);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// --- Recording ---

Recorder::Recorder(Host& inner, FileDescriptor fd) : HostInFront(inner), fd_(std::move(fd)) {}

Recorder::~Recorder() = default;

std::unique_ptr<Recorder> Recorder::Create(Host& inner, const std::filesystem::path& file,
                                           const std::filesystem::path& dataDir,
                                           std::string* error) {
  FileDescriptor fd = FileDescriptor::Open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!fd) {
    *error = "cannot write " + file.string() + ": " + FileErrorText({FileAction::Write, "", errno});
    return nullptr;
  }
  std::unique_ptr<Recorder> r(new Recorder(inner, std::move(fd)));
  r->start_ = std::floor(inner.StartTimeOfDay() * 1e6) / 1e6;
  r->WriteLine("# SPINWORD " SPINWORD_VERSION
               " recording; play it back with: spinword --headless --replay FILE");
  r->WriteLine("<time-of-day " + ClockText(r->start_) + ">");
  std::error_code ec;
  const std::string folder = std::filesystem::absolute(dataDir, ec).lexically_normal().string();
  if (!ec && folder.find_first_of(">\n\r") == std::string::npos)
    r->WriteLine("<dir " + folder + ">");
  std::string files;
  for (int i = 0; i < 2; ++i) {
    const auto [name, path] = DataFiles(dataDir, i);
    files += std::string(i ? " " : "") + "<file " + name + " " + FileFingerprint(path) + ">";
  }
  r->WriteLine(files);
  return r;
}

void Recorder::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk ends the recording, not the game
    done += static_cast<size_t>(n);
  }
}

void Recorder::EndClockLine() {
  if (clockLine_.empty()) return;
  WriteLine("<clock" + clockLine_ + ">");
  clockLine_.clear();
}

void Recorder::AddWord(const std::string& word) {
  clockLine_ += " " + word;
  if (clockLine_.size() > 90) EndClockLine();
}

double Recorder::Elapsed() {
  last_ = std::max(last_, OnGrid(inner_.Elapsed()));
  AddWord(ClockText(last_));
  return last_;
}

template <typename Call>
void Recorder::Look(Machine& machine, Call&& call) {
  std::vector<PhysicalKey> keys;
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
  if (keys.empty()) {
    AddWord("-");
    return;
  }
  EndClockLine();
  const std::string at = ClockText(std::max(last_, OnGrid(inner_.Elapsed())));
  std::string line = "<check " + Hex(ScreenChecksum(machine.screen), 8) + ">";
  for (const PhysicalKey& key : keys) line += " <at " + at + "> " + KeyToken(key);
  WriteLine(line);
}

void Recorder::BeforeKeyRead(Machine& machine) {
  Look(machine, [&] { inner_.BeforeKeyRead(machine); });
}

void Recorder::WaitUntil(Machine& machine, double until, bool wakeOnKey) {
  Look(machine, [&] { inner_.WaitUntil(machine, until, wakeOnKey); });
}

void Recorder::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  EndClockLine();
  WriteLine("<check " + Hex(ScreenChecksum(screen), 8) + ">  # the screen at the end");
}

// --- Reading ---

std::variant<Recording, ScriptError> ReadRecording(std::string_view text) {
  auto parsed = ParseKeyScript(text);
  if (auto* e = std::get_if<ScriptError>(&parsed)) return *e;
  Recording r;
  r.script = std::move(std::get<KeyScript>(parsed));
  KeyScriptReader reader(r.script.text);
  ScriptItem item;
  ScriptError error;
  bool timeOfDay = false;
  while (reader.Next(item, error) == KeyScriptReader::Item) {
    if (item.kind == ScriptItem::TimeOfDay) {
      r.timeOfDay = item.seconds;
      timeOfDay = true;
    } else if (item.kind == ScriptItem::File) {
      r.files.emplace_back(item.name, item.fingerprint);
    } else if (item.kind == ScriptItem::Folder) {
      r.folder = item.name;
    } else {
      break;
    }
  }
  if (!timeOfDay)
    return ScriptError{1, "", "a recording starts with <time-of-day S>, the clock it was made at"};
  return r;
}

std::vector<std::string> FilesThatDiffer(const Recording& recording,
                                         const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const auto& [name, fingerprint] : recording.files) {
    const std::filesystem::path path = DataFiles(dir, name == "SPINWORD.DAT" ? 0 : 1).second;
    const std::string here = FileFingerprint(path);
    if (here != fingerprint)
      lines.push_back(name + " is not the recorded one (fingerprint " + here + ", recorded " +
                      fingerprint + ")");
  }
  return lines;
}

// --- Replay ---

Replayer::Replayer(Host& out, Recording recording, bool paced)
    : HostInFront(out),
      recording_(std::move(recording)),
      reader_(recording_.script.text),
      paced_(paced) {
  ReadNext();
}

void Replayer::ReadNext() {
  ScriptItem item;
  ScriptError error;
  // The script was checked whole: no error comes now. The header and any
  // snapshot have nothing to give the program.
  while (reader_.Next(item, error) == KeyScriptReader::Item) {
    if (item.kind == ScriptItem::TimeOfDay || item.kind == ScriptItem::File ||
        item.kind == ScriptItem::Folder || item.kind == ScriptItem::Snap)
      continue;
    next_ = std::move(item);
    return;
  }
  next_.reset();
}

void Replayer::Drifted(const std::string& what) {
  drift_ = "line " + std::to_string(next_ ? next_->line : 0) + ": " + what + "; " +
           (lastKey_.empty() ? "before the first key" : "the last key given was " + lastKey_);
  ended_ = true;
  throw RunEnded{1};
}

void Replayer::RecordingEnds() {
  ended_ = true;
  throw RunEnded{0};
}

double Replayer::Elapsed() {
  if (ended_) return now_;
  if (!next_) RecordingEnds();
  if (next_->kind != ScriptItem::Clock)
    Drifted("the program reads the clock where the recording has " + Describe(*next_));
  now_ = next_->seconds;
  ReadNext();
  return now_;
}

void Replayer::CheckScreen(const Screen& screen) {
  if (!next_ || next_->kind != ScriptItem::Check) return;
  const uint32_t sum = ScreenChecksum(screen);
  if (sum != next_->check)
    Drifted("the screen is not the recorded one (checksum " + Hex(sum, 8) + ", recorded " +
            Hex(next_->check, 8) + ")");
  ReadNext();
}

void Replayer::Look(Machine& machine, std::optional<double> until) {
  if (ended_) return;
  CheckScreen(machine.screen);
  if (!next_) RecordingEnds();
  // The time passes as it did: in the window at the pace it was played, on
  // the virtual clock at once.
  double to = now_;
  if (next_->kind == ScriptItem::Key && next_->at) to = std::max(to, *next_->at);
  if (next_->kind == ScriptItem::Poll && until && *until != kForever) to = std::max(to, *until);
  if (to > inner_.Elapsed()) inner_.WaitUntil(machine, to, false);
  if (next_->kind == ScriptItem::Poll) {
    ReadNext();
    return;
  }
  if (next_->kind != ScriptItem::Key)
    Drifted("the program looks at the keyboard where the recording has " + Describe(*next_));
  while (next_ && next_->kind == ScriptItem::Key) {
    machine.keyboard.Press(next_->key);
    ++keysGiven_;
    lastKey_ = KeyToken(next_->key) + " at line " + std::to_string(next_->line);
    if (next_->at) now_ = std::max(now_, *next_->at);
    ReadNext();
  }
}

void Replayer::BeforeKeyRead(Machine& machine) {
  if (paced_ && !ended_) inner_.BeforeKeyRead(machine);
  Look(machine, std::nullopt);
}

void Replayer::WaitUntil(Machine& machine, double until, bool) { Look(machine, until); }

void Replayer::Finish(const Screen& screen) {
  if (!drift_.empty()) return;
  try {
    if (!ended_) {
      CheckScreen(screen);
      if (next_) Drifted("the program ended where the recording goes on with " + Describe(*next_));
    }
  } catch (const RunEnded&) {
  }
}

// --- Starting a replay ---

std::optional<ReplayStart> StartReplay(std::string_view text, const std::filesystem::path& folder,
                                       bool onCopy, std::ostream& err) {
  auto read = ReadRecording(text);
  if (auto* e = std::get_if<ScriptError>(&read)) {
    err << "spinword: --replay: line " << e->line << (e->token.empty() ? "" : ", token " + e->token)
        << ": " << e->message << "\n";
    return std::nullopt;
  }
  ReplayStart start{std::move(std::get<Recording>(read)), nullptr, folder};
  if (onCopy) {
    std::string error;
    if (!(start.copy = FolderCopy::Make(folder, &error))) {
      err << "spinword: --replay: " << error << "\n";
      return std::nullopt;
    }
    start.dir = start.copy->path();
  }
  for (const std::string& line : FilesThatDiffer(start.recording, start.dir))
    err << "spinword: --replay: " << line << "; the replay may differ\n";
  return start;
}

// --- The copy of the data files ---

std::unique_ptr<FolderCopy> FolderCopy::Make(const std::filesystem::path& from,
                                             std::string* error) {
  std::error_code ec;
  std::string name = (std::filesystem::temp_directory_path(ec) / "spinword-replay-XXXXXX").string();
  if (ec || ::mkdtemp(name.data()) == nullptr) {
    *error = "cannot make a folder for the copy of the data files: " +
             FileErrorText({FileAction::Write, "", ec ? ec.value() : errno});
    return nullptr;
  }
  std::unique_ptr<FolderCopy> copy(new FolderCopy);
  copy->path_ = name;
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path source = DataFiles(from, i).second;
    if (!std::filesystem::exists(source, ec)) continue;
    std::filesystem::copy_file(source, copy->path_ / source.filename(), ec);
    if (ec) {
      *error = "cannot copy " + source.string() + ": " + ec.message();
      return nullptr;
    }
  }
  return copy;
}

FolderCopy::~FolderCopy() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace spin
