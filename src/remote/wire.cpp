#include "remote/wire.h"

#include <sys/random.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace spin {

static_assert(std::endian::native == std::endian::little,
              "frames are written and read in the machine's own byte order, little-endian");

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz234567";

// The kinds of a frame's changes.
enum Change : char {
  kMode = 'M',     // u8 mode: the screen starts again, blank, in that mode
  kCells = 'T',    // u16 first, u16 count, then count cells (character, foreground, background)
  kPixels = 'P',   // u16 row, u16 first column, u16 count, then runs (below) of exactly count
  kPalette = 'L',  // 16 colours of 3 levels: blue, green, red
  kCursor = 'C',   // u8 row, u8 column, u8 shown
  kTone = 't',     // f64 start, f64 duration, f64 frequency
  kStop = 's',     // f64 time
  kClick = 'c',    // f64 time
};

// A run of pixels: (length - 1) * 16 + colour index, up to 16 pixels a byte.
constexpr int kLongestRun = 16;

// Cells apart by fewer equal ones than this are sent in one run: a run's
// head costs as much as a cell or two.
constexpr int kCellGap = 2;

// The longest tone a frame may hold, and the highest frequency (the tone
// operation's own limit); anything beyond is no tone of the program's.
constexpr double kLongestTone = 86400;
constexpr double kHighestFrequency = 32767;

void PutU8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v)); }
void PutU16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void PutF64(std::string& out, double v) {
  char bytes[8];
  std::memcpy(bytes, &v, 8);
  out.append(bytes, 8);
}

// Reads a message's fields in order; past its end every field reads as 0
// and the reader is spent.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Done() const { return at_ >= bytes_.size(); }
  bool Spent() const { return spent_; }
  unsigned U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  unsigned U16() {
    if (!Need(2)) return 0;
    const unsigned v = static_cast<uint8_t>(bytes_[at_]) | static_cast<uint8_t>(bytes_[at_ + 1])
                                                               << 8;
    at_ += 2;
    return v;
  }
  double F64() {
    if (!Need(8)) return 0;
    double v;
    std::memcpy(&v, bytes_.data() + at_, 8);
    at_ += 8;
    return v;
  }
  std::string_view Rest() {
    std::string_view rest = bytes_.substr(std::min(at_, bytes_.size()));
    at_ = bytes_.size();
    return rest;
  }

 private:
  bool Need(size_t n) {
    if (bytes_.size() - std::min(at_, bytes_.size()) >= n) return true;
    spent_ = true;
    at_ = bytes_.size();
    return false;
  }
  std::string_view bytes_;
  size_t at_ = 0;
  bool spent_ = false;
};

void PutRuns(std::string& out, const uint8_t* pixels, int n) {
  for (int i = 0; i < n;) {
    int run = 1;
    while (run < kLongestRun && i + run < n && pixels[i + run] == pixels[i]) ++run;
    PutU8(out, static_cast<unsigned>((run - 1) << 4 | (pixels[i] & 0x0F)));
    i += run;
  }
}

// The runs of cells of `now` that differ from `before`; with `update`,
// `before` takes them. `marks`: where the screen was written since `before`
// was taken from it (nothing: anywhere).
void PutCells(std::string& out, const Screen& now, Screen& before, bool update,
              const ScreenMarks* marks) {
  int i = 0, n = static_cast<int>(std::min(now.cells.size(), before.cells.size()));
  if (marks) {
    // The rows of cells under the marked pixel rows.
    if (marks->y0 >= marks->y1) return;
    i = std::min(n, marks->y0 / kCellHeight * kColumns);
    n = std::min(n, ((marks->y1 - 1) / kCellHeight + 1) * kColumns);
  }
  while (i < n) {
    if (now.cells[i] == before.cells[i]) {
      ++i;
      continue;
    }
    int end = i + 1;
    for (int j = end; j < n && j - end < kCellGap; ++j)
      if (!(now.cells[j] == before.cells[j])) end = j + 1;
    PutU8(out, kCells);
    PutU16(out, static_cast<unsigned>(i));
    PutU16(out, static_cast<unsigned>(end - i));
    for (int j = i; j < end; ++j) {
      const TextCell& c = now.cells[j];
      PutU8(out, c.ch);
      PutU8(out, c.fg);
      PutU8(out, c.bg);
      if (update) before.cells[j] = c;
    }
    i = end;
  }
}

// Each row of `now` that differs from `before`, from its first differing
// pixel to its last; with `update`, `before` takes them. `marks`: where the
// screen was written since `before` was taken from it (nothing: anywhere);
// only there can a row differ.
void PutPixels(std::string& out, const Screen& now, Screen& before, bool update,
               const ScreenMarks* marks) {
  if (now.pixels.size() != before.pixels.size()) return;
  const int y0 = marks ? marks->y0 : 0, y1 = marks ? marks->y1 : kPixelHeight;
  for (int y = y0; y < y1; ++y) {
    if (marks && !marks->Marked(y)) continue;
    const uint8_t* a = &now.pixels[static_cast<size_t>(y) * kPixelWidth];
    uint8_t* b = &before.pixels[static_cast<size_t>(y) * kPixelWidth];
    int x0 = marks ? marks->x0[y] : 0, x1 = marks ? marks->x1[y] : kPixelWidth;
    if (std::memcmp(a + x0, b + x0, static_cast<size_t>(x1 - x0)) == 0) continue;
    while (a[x0] == b[x0]) ++x0;
    while (a[x1 - 1] == b[x1 - 1]) --x1;
    PutU8(out, kPixels);
    PutU16(out, static_cast<unsigned>(y));
    PutU16(out, static_cast<unsigned>(x0));
    PutU16(out, static_cast<unsigned>(x1 - x0));
    PutRuns(out, a + x0, x1 - x0);
    if (update) std::memcpy(b + x0, a + x0, static_cast<size_t>(x1 - x0));
  }
}

void PutPalette(std::string& out, const Palette& palette) {
  PutU8(out, kPalette);
  for (PackedColor c : palette.colors) {
    PutU8(out, static_cast<unsigned>(BlueOf(c)));
    PutU8(out, static_cast<unsigned>(GreenOf(c)));
    PutU8(out, static_cast<unsigned>(RedOf(c)));
  }
}

void PutCursor(std::string& out, const Screen& s) {
  PutU8(out, kCursor);
  PutU8(out, static_cast<unsigned>(s.cursorRow));
  PutU8(out, static_cast<unsigned>(s.cursorCol));
  PutU8(out, s.cursorVisible ? 1 : 0);
}

bool SameCursor(const Screen& a, const Screen& b) {
  return a.cursorRow == b.cursorRow && a.cursorCol == b.cursorCol &&
         a.cursorVisible == b.cursorVisible;
}

// The palette and the cursor of `now` where they differ from `before`.
void PutLooks(std::string& out, const Screen& now, Screen& before, bool update) {
  if (!(now.palette == before.palette)) {
    PutPalette(out, now.palette);
    if (update) before.palette = now.palette;
  }
  if (!SameCursor(now, before)) {
    PutCursor(out, now);
    if (update) {
      before.cursorRow = now.cursorRow;
      before.cursorCol = now.cursorCol;
      before.cursorVisible = now.cursorVisible;
    }
  }
}

// Everything of `now` that differs from `before`, in order; `marks` as for
// PutCells and PutPixels.
void PutScreen(std::string& out, const Screen& now, Screen& before, bool update,
               const ScreenMarks* marks = nullptr) {
  if (now.mode == ScreenMode::Text)
    PutCells(out, now, before, update, marks);
  else
    PutPixels(out, now, before, update, marks);
  PutLooks(out, now, before, update);
}

void PutSound(std::string& out, const SoundEvent& e) {
  PutU8(out, e.kind);
  if (e.kind == SoundEvent::Tone) {
    PutF64(out, e.tone.start);
    PutF64(out, e.tone.duration);
    PutF64(out, e.tone.frequency);
  } else {
    PutF64(out, e.at);
  }
}

// Reads one change. `screen`: where it goes, or nothing to only check it;
// `mode` is the screen's mode as the changes so far leave it. False for a
// change that is not one.
bool ReadChange(Reader& r, ScreenMode& mode, Screen* screen, std::vector<SoundEvent>* sounds) {
  const char kind = static_cast<char>(r.U8());
  switch (kind) {
    case kMode: {
      const unsigned m = r.U8();
      if (m > 1) return false;
      mode = m == 0 ? ScreenMode::Text : ScreenMode::Graphics;
      if (screen) {
        // The version only moves on: a frontend draws again when it moved.
        const uint64_t version = screen->version;
        *screen = BlankScreen(mode);
        screen->version = version;
        screen->marks.MarkAll();
      }
      return true;
    }
    case kCells: {
      const unsigned first = r.U16(), count = r.U16();
      if (mode != ScreenMode::Text || count == 0 || first + count > kTextRows * kColumns)
        return false;
      for (unsigned i = first; i < first + count; ++i) {
        const TextCell c{static_cast<uint8_t>(r.U8()), static_cast<uint8_t>(r.U8()),
                         static_cast<uint8_t>(r.U8())};
        if (c.fg > 15 || c.bg > 15) return false;
        if (screen) {
          screen->cells[i] = c;
          const int x = static_cast<int>(i % kColumns) * kCellWidth,
                    y = static_cast<int>(i / kColumns) * kCellHeight;
          screen->marks.Mark(x, y, x + kCellWidth, y + kCellHeight);
        }
      }
      return true;
    }
    case kPixels: {
      const unsigned y = r.U16(), x0 = r.U16(), count = r.U16();
      if (mode != ScreenMode::Graphics || y >= kPixelHeight || count == 0 ||
          x0 + count > kPixelWidth)
        return false;
      uint8_t* row = screen ? &screen->pixels[y * kPixelWidth + x0] : nullptr;
      if (screen)
        screen->marks.Mark(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x0 + count),
                           static_cast<int>(y + 1));
      for (unsigned done = 0; done < count;) {
        const unsigned b = r.U8();
        const unsigned run = (b >> 4) + 1;
        if (r.Spent() || done + run > count) return false;
        if (row) std::memset(row + done, static_cast<int>(b & 0x0F), run);
        done += run;
      }
      return true;
    }
    case kPalette: {
      Palette p;
      for (PackedColor& c : p.colors) {
        const unsigned blue = r.U8(), green = r.U8(), red = r.U8();
        if (blue > 63 || green > 63 || red > 63) return false;
        c = PackColor(static_cast<int>(blue), static_cast<int>(green), static_cast<int>(red));
      }
      if (screen) screen->palette = p;
      return true;
    }
    case kCursor: {
      const int row = static_cast<int>(r.U8()), col = static_cast<int>(r.U8());
      const unsigned shown = r.U8();
      const int rows = mode == ScreenMode::Text ? kTextRows : kGraphicsRows;
      if (row < 1 || row > rows || col < 1 || col > kColumns + 1 || shown > 1) return false;
      if (screen) {
        screen->cursorRow = row;
        screen->cursorCol = col;
        screen->cursorVisible = shown == 1;
      }
      return true;
    }
    case kTone: {
      SoundEvent e{SoundEvent::Tone, {r.F64(), r.F64(), r.F64()}, 0};
      if (!std::isfinite(e.tone.start) || !(e.tone.duration >= 0) ||
          !(e.tone.duration <= kLongestTone) || !(e.tone.frequency >= 0) ||
          !(e.tone.frequency <= kHighestFrequency))
        return false;
      if (sounds) sounds->push_back(e);
      return true;
    }
    case kStop:
    case kClick: {
      SoundEvent e{kind == kStop ? SoundEvent::Stop : SoundEvent::Click, {}, r.F64()};
      if (!std::isfinite(e.at)) return false;
      if (sounds) sounds->push_back(e);
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool IsRoomCode(std::string_view text) {
  return text.size() == kRoomCodeLength &&
         text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

bool IsSeatToken(std::string_view text) {
  return text.size() == kSeatTokenLength &&
         text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

std::string RandomName(size_t length) {
  std::string bytes(length, '\0');
  for (size_t done = 0; done < length;) {
    const ssize_t n = ::getrandom(bytes.data() + done, length - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the system's random source cannot be read");
    done += static_cast<size_t>(n);
  }
  // 256 is a multiple of 32: every letter of the alphabet as likely.
  for (char& c : bytes) c = kAlphabet[static_cast<uint8_t>(c) % kAlphabet.size()];
  return bytes;
}

Screen BlankScreen(ScreenMode mode) {
  Screen s;
  s.mode = mode;
  if (mode == ScreenMode::Graphics) {
    s.rows = kGraphicsRows;
    s.cells.clear();
    s.pixels.assign(kPixelWidth * kPixelHeight, 0);
  }
  return s;
}

void FrameEncoder::Changes(const Screen& now) {
  bool whole = false;
  if (!sentAny_ || now.mode != sent_.mode) {
    PutU8(changes_, kMode);
    PutU8(changes_, now.mode == ScreenMode::Text ? 0 : 1);
    sent_ = BlankScreen(now.mode);
    sentAny_ = true;
    whole = true;
  }
  // Cells and pixels are looked at only when the screen's version moved,
  // and only where it marks them written (all of them when another reader
  // took the marks since the last frame); the palette and the cursor always,
  // for the little they cost.
  if (whole || now.version != sentVersion_) {
    const bool all = whole || now.marks.since > sentVersion_;
    PutScreen(changes_, now, sent_, true, all ? nullptr : &now.marks);
    now.marks.Take(now.version);
  } else {
    PutLooks(changes_, now, sent_, true);
  }
  sentVersion_ = now.version;
}

std::string FrameEncoder::Take(double time) {
  for (const SoundEvent& e : sounds_) PutSound(changes_, e);
  sounds_.clear();
  if (changes_.empty()) return {};
  std::string frame;
  frame.reserve(9 + changes_.size());
  PutU8(frame, ServerMessage::Frame);
  PutF64(frame, time);
  frame += changes_;
  changes_.clear();
  return frame;
}

std::string FrameEncoder::Keyframe(double time) const {
  std::string frame;
  PutU8(frame, ServerMessage::Frame);
  PutF64(frame, time);
  PutU8(frame, kMode);
  PutU8(frame, sent_.mode == ScreenMode::Text ? 0 : 1);
  Screen blank = BlankScreen(sent_.mode);
  PutScreen(frame, sent_, blank, false);
  return frame;
}

std::optional<ServerMessage> ReadServerMessage(std::string_view message) {
  Reader r(message);
  ServerMessage m;
  switch (static_cast<char>(r.U8())) {
    case ServerMessage::Frame:
      m.kind = ServerMessage::Frame;
      m.time = r.F64();
      if (r.Spent() || !std::isfinite(m.time)) return std::nullopt;
      m.frame = r.Rest();
      return m;
    case ServerMessage::Welcome:
      m.kind = ServerMessage::Welcome;
      m.seat = static_cast<int>(r.U8());
      m.text = r.Rest();
      if (r.Spent() || m.seat > 3 || (m.seat > 0 && !IsSeatToken(m.text)) ||
          (m.seat == 0 && !m.text.empty()))
        return std::nullopt;
      return m;
    case ServerMessage::Status:
      m.kind = ServerMessage::Status;
      m.seat = static_cast<int>(r.U8());
      m.text = r.Rest();
      if (r.Spent() || m.seat < 1 || m.seat > 3 || m.text.empty() || m.text.size() > 40)
        return std::nullopt;
      return m;
    case ServerMessage::Notice:
    case ServerMessage::Closing:
      m.kind = static_cast<ServerMessage::Kind>(message[0]);
      m.text = r.Rest();
      return m;
    default: return std::nullopt;
  }
}

std::string WelcomeMessage(int seat, std::string_view token) {
  std::string m;
  PutU8(m, ServerMessage::Welcome);
  PutU8(m, static_cast<unsigned>(seat));
  m += token;
  return m;
}

std::string StatusMessage(int actingSeat, std::string_view phase) {
  std::string m;
  PutU8(m, ServerMessage::Status);
  PutU8(m, static_cast<unsigned>(actingSeat));
  m += phase;
  return m;
}

std::string NoticeMessage(std::string_view text) {
  return std::string(1, ServerMessage::Notice) + std::string(text);
}

std::string ClosingMessage(std::string_view text) {
  return std::string(1, ServerMessage::Closing) + std::string(text);
}

bool CheckFrame(std::string_view changes, ScreenMode& mode, std::vector<SoundEvent>* sounds) {
  Reader r(changes);
  ScreenMode m = mode;
  const size_t heard = sounds ? sounds->size() : 0;
  while (!r.Done()) {
    if (!ReadChange(r, m, nullptr, sounds) || r.Spent()) {
      if (sounds) sounds->resize(heard);
      return false;
    }
  }
  mode = m;
  return true;
}

bool ApplyFrame(std::string_view changes, Screen& screen) {
  Reader r(changes);
  ScreenMode mode = screen.mode;
  std::vector<SoundEvent> sounds;  // passed over
  bool changed = false, whole = true;
  while (!r.Done()) {
    const size_t heard = sounds.size();
    if (!ReadChange(r, mode, &screen, &sounds)) {
      whole = false;
      break;
    }
    if (sounds.size() == heard) changed = true;
  }
  if (changed) ++screen.version;
  return whole;
}

std::optional<ClientMessage> ReadClientMessage(std::string_view text) {
  if (text.size() > kMaxClientMessageBytes) return std::nullopt;
  if (text == "open") return ClientMessage{ClientMessage::Open, {}};
  if (text == "join") return ClientMessage{ClientMessage::Join, {}};
  if (text.starts_with("join ") && IsSeatToken(text.substr(5)))
    return ClientMessage{ClientMessage::Join, std::string(text.substr(5))};
  if (text.starts_with("key ")) {
    const std::string_view token = text.substr(4);
    // A key script's token: printable ASCII, no blank but inside <...>.
    if (token.empty() || token.size() > 40) return std::nullopt;
    for (char c : token)
      if (c < ' ' || c > '~') return std::nullopt;
    return ClientMessage{ClientMessage::Key, std::string(token)};
  }
  return std::nullopt;
}

std::string OpenMessage() { return "open"; }
std::string JoinMessage(std::string_view seatToken) {
  return seatToken.empty() ? "join" : "join " + std::string(seatToken);
}
std::string KeyMessage(std::string_view keyToken) { return "key " + std::string(keyToken); }

}  // namespace spin
