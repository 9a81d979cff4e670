#include "recording/key_script.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/data_files.h"
#include "machine/decimal.h"
#include "machine/keys.h"
#include "machine/printable.h"
#include "machine/utf8.h"
#include "recording/base64.h"

namespace spin {

namespace {

// The longest snapshot name: its files' names stay well inside what a file
// system allows.
constexpr size_t kMaxSnapName = 200;

// A whole token of hexadecimal digits, at most `digits` of them.
std::optional<uint32_t> ParseHex(std::string_view text, size_t digits) {
  // Only 0-9 and a-f count as digits, so capitals fail. With at most `digits` of them, 8 digits
  // always fit in 32 bits.
  if (text.empty() || text.size() > digits) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                              : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// The words of `text` between blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const size_t end = std::min(text.find(' ', i), text.size());
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// A byte count: decimal digits, no more than a file could hold.
std::optional<uint64_t> ParseSize(std::string_view text) {
  // Twelve digits keep n below 10^12, far inside 64 bits, before the caller compares it with a
  // file's limit.
  if (text.empty() || text.size() > 12) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

// 16 hexadecimal digits; with `absent`, also "none" (no such file) and
// "unread" (a file the recording could not take in).
bool IsFingerprint(std::string_view text, bool absent) {
  if (absent && (text == "none" || text == "unread")) return true;
  if (text.size() != 16) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c)))
      return false;
  return true;
}

}  // namespace

// Adds the digits up as whole microseconds before one division, so "1.5" and "1.500000" give the
// same value. For example "12.34" gives 1234 with 2 places, times 10^4 is 12340000 micros, which
// is 12.34.
std::optional<double> ParseClockValue(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // At most 9 whole digits and 6 decimals keep micros below 10^15, well inside int64. A point with
  // no decimals after it ("5.") or no whole digits before it (".5") is refused.
  if (whole.empty() || whole.size() > 9 || fraction.size() > 6 ||
      (point != std::string_view::npos && fraction.empty()))
    return std::nullopt;
  int64_t micros = 0;
  for (char c : whole) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    micros = micros * 10 + (c - '0');
  }
  size_t places = 0;
  for (char c : fraction) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    micros = micros * 10 + (c - '0');
    ++places;
  }
  for (; places < 6; ++places) micros *= 10;
  return static_cast<double>(micros) / 1e6;
}

std::string ClockText(double seconds) {
  // Rounds to whole microseconds, then splits them into seconds and a six-digit fraction; 1.5
  // prints "1.500000".
  const long long micros = std::llround(seconds * 1e6);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", micros / 1000000, micros % 1000000);
  return text;
}

bool SameKey(const PhysicalKey& a, const PhysicalKey& b) {
  return a.scan == b.scan && a.ch == b.ch && a.shift == b.shift && a.grey == b.grey &&
         a.keypad == b.keypad && a.keypadDigit == b.keypadDigit;
}

// Tries the written forms in order, each only where it gives exactly this key: the names Lt, Quote
// and Hash, then any other script name but Space, then the bare character, then <Space>. Last
// comes the raw <key SCAN CHAR FLAGS DIGIT> form.
std::string KeyToken(const PhysicalKey& key) {
  for (const char* name : {"Lt", "Quote", "Hash"})
    if (SameKey(*KeyNamed(name), key)) return std::string("<") + name + ">";
  for (const NamedKey& named : kNamedKeys)
    if (named.inScripts && named.name != "Space" && SameKey(named.key, key))
      return "<" + std::string(named.name) + ">";
  // Only printable ASCII other than space can be written bare; when the character's own key
  // differs from this one, e.g. in Shift, the small-letter form is tried next.
  if (key.ch > ' ' && key.ch < 127) {
    const std::optional<PhysicalKey> typed = KeyForCharacter(static_cast<char>(key.ch));
    if (typed && SameKey(*typed, key)) return std::string(1, static_cast<char>(key.ch));
    // A letter typed with Shift reads as its small letter under Caps Lock.
    const char small = static_cast<char>(std::tolower(key.ch));
    const std::optional<PhysicalKey> shifted = KeyForCharacter(small);
    if (small != key.ch && shifted && SameKey(*shifted, key)) return std::string(1, small);
  }
  // Space is written by name because a bare blank would be skipped as a gap between tokens.
  if (const std::optional<PhysicalKey> space = KeyForCharacter(' '); SameKey(*space, key))
    return "<Space>";
  char text[40];
  // Shift, grey and keypad are packed as bits 1, 2 and 4. For example scan 1e, ch 61 with Shift
  // alone gives "<key 1e 61 1 0>", which TakeKeyFields splits back.
  std::snprintf(text, sizeof text, "<key %x %x %x %x>", key.scan, key.ch,
                (key.shift ? 1 : 0) | (key.grey ? 2 : 0) | (key.keypad ? 4 : 0), key.keypadDigit);
  return text;
}

// The <...> tokens by their first word, in the order they are tried; a
// token no word names is a key's name. `bare`: the word may stand alone,
// with nothing after it.
const KeyScriptReader::Handler KeyScriptReader::kHandlers[] = {
    {"wait", false, &KeyScriptReader::TakeWait},
    {"at", false, &KeyScriptReader::TakeKeyTime},
    {"clock", true, &KeyScriptReader::OpenClock},
    {"check", false, &KeyScriptReader::TakeCheck},
    {"time-of-day", false, &KeyScriptReader::TakeTimeOfDay},
    {"file", false, &KeyScriptReader::TakeFile},
    {"dir", false, &KeyScriptReader::TakeFolder},
    {"key", false, &KeyScriptReader::TakeKeyFields},
    {"snap", false, &KeyScriptReader::TakeSnap},
};

// Opening a quote or clock, taking a wait or an at, or ending a run each give Nothing, so the loop
// goes on until an item, an error or the end of the text.
KeyScriptReader::Result KeyScriptReader::Next(ScriptItem& item, ScriptError& error) {
  // A quoted text or a <clock ...> token opens a run of items that the next
  // calls take one at a time; an empty one ("" or <clock>) gives none.
  for (;;) {
    Took took = Took::Nothing;
    if (inClock_) {
      took = FromClock(item, error);
    } else if (inQuote_) {
      took = FromQuote(item, error);
    } else if (!SkipBlanks()) {
      return AtEnd(error);
    } else {
      took = FromToken(item, error);
    }
    if (took == Took::Item) return Item;
    if (took == Took::Error) return Error;
  }
}

size_t KeyScriptReader::LineEnd() {
  // The text is read forward only: the end found for an earlier place on
  // this line is the end for every later one, so each line is searched once.
  if (lineEnd_ == std::string_view::npos || lineEnd_ < at_) lineEnd_ = text_.find('\n', at_);
  if (lineEnd_ == std::string_view::npos) lineEnd_ = text_.size();
  return lineEnd_;
}

size_t KeyScriptReader::Closing(char mark) {
  // Searches from just after the opening character up to the line's end, so a closing mark on a
  // later line is not found.
  return text_.substr(0, LineEnd()).find(mark, at_ + 1);
}

std::string_view KeyScriptReader::RestOfLine() { return text_.substr(at_, LineEnd() - at_); }

// Counts lines as newlines pass. A # comment is skipped to the line's end, and its newline is
// counted on the next turn.
bool KeyScriptReader::SkipBlanks() {
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (c == '\n') {
      ++line_;
      ++at_;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++at_;
    } else if (c == '#') {
      at_ = LineEnd();
    } else {
      return true;
    }
  }
  return false;
}

// At the end of the text, an <at T> with no key after it or a file whose bytes are still owed is
// an error; a trailing <wait S> is not.
KeyScriptReader::Result KeyScriptReader::AtEnd(ScriptError& error) {
  if (keyAt_) {
    Fail(error, "<at>", "<at T> stands before a key");
    return Error;
  }
  if (fileBytes_) {
    Owed(error, "");
    return Error;
  }
  return End;
}

KeyScriptReader::Took KeyScriptReader::Fail(ScriptError& error, std::string_view token,
                                            std::string message) {
  error = ScriptError{line_, Printable(token), std::move(message)};
  return Took::Error;
}

KeyScriptReader::Took KeyScriptReader::Owed(ScriptError& error, std::string_view token) {
  // For example, a file of size 100 with 60 bytes of data read so far is reported as 40 bytes
  // short.
  return Fail(error, token,
              "the recording's copy of " + fileBytes_->name + " ends " +
                  std::to_string(fileBytes_->owed) + " bytes short of its size");
}

KeyScriptReader::Took KeyScriptReader::Take(ScriptItem& item, ScriptItem::Kind kind,
                                            const PhysicalKey& key, std::string snapName) {
  // An item takes the wait written before it and the line it stands on.
  item = ScriptItem{};
  item.kind = kind;
  item.key = key;
  item.snapName = std::move(snapName);
  item.wait = wait_;
  item.line = line_;
  // Only a key takes the <at T>; a pending one before a snapshot is refused in TakeSnap, and at
  // the end in AtEnd.
  if (kind == ScriptItem::Key) item.at = keyAt_;
  wait_.reset();
  keyAt_.reset();
  return Took::Item;
}

KeyScriptReader::Took KeyScriptReader::Recorded(ScriptItem& item, ScriptError& error,
                                                ScriptItem::Kind kind, std::string_view token) {
  // An item only a recording holds: no <wait S> or <at T> goes before it.
  if (wait_ || keyAt_)
    return Fail(error, token,
                "a recording's clock, check and header items take no <wait S> or <at T> before "
                "them");
  return Take(item, kind, {}, {});
}

// Takes the next space-separated word of the open <clock ...> token: "-" is a poll and any other
// word a clock reading. Past the last word it leaves the token by stepping over its '>'.
KeyScriptReader::Took KeyScriptReader::FromClock(ScriptItem& item, ScriptError& error) {
  while (at_ < clockEnd_ && text_[at_] == ' ') ++at_;
  if (at_ >= clockEnd_) {
    inClock_ = false;
    at_ = clockEnd_ + 1;
    return Took::Nothing;
  }
  const size_t end = std::min(text_.find(' ', at_), clockEnd_);
  const std::string_view word = text_.substr(at_, end - at_);
  at_ = end;
  if (word == "-") return Recorded(item, error, ScriptItem::Poll, word);
  const std::optional<double> s = ParseClockValue(word);
  if (!s) return Fail(error, word, "a clock reading is seconds with at most 6 decimals, or -");
  const Took took = Recorded(item, error, ScriptItem::Clock, word);
  if (took == Took::Item) item.seconds = *s;
  return took;
}

// Each character between the quotes becomes one key item; at the closing quote the run ends and
// reading resumes after it.
KeyScriptReader::Took KeyScriptReader::FromQuote(ScriptItem& item, ScriptError& error) {
  if (at_ >= quoteEnd_) {
    inQuote_ = false;
    at_ = quoteEnd_ + 1;
    return Took::Nothing;
  }
  const std::optional<PhysicalKey> key = KeyForCharacter(text_[at_]);
  if (!key)
    return Fail(error, text_.substr(at_, DecodeUtf8(text_.substr(at_)).length),
                "no key types this character");
  ++at_;
  return Take(item, ScriptItem::Key, *key, {});
}

KeyScriptReader::Took KeyScriptReader::FromToken(ScriptItem& item, ScriptError& error) {
  const char c = text_[at_];
  // While a file's bytes are owed, only <data ...> tokens may come.
  if (fileBytes_ && c != '<') return Owed(error, RestOfLine().substr(0, 1));
  if (c == '"') return OpenQuote(error);
  if (c == '<') return FromAngleToken(item, error);
  size_t end = at_;
  // A bare token runs to a blank or a '#' and must be exactly one UTF-8 character: "ab" fails, and
  // a two-byte character passes this check.
  while (end < text_.size() && !std::isspace(static_cast<unsigned char>(text_[end])) &&
         text_[end] != '#')
    ++end;
  const std::string_view token = text_.substr(at_, end - at_);
  if (end - at_ != DecodeUtf8(text_.substr(at_)).length)
    return Fail(error, token, "a key is one character; write \"text\" for several");
  const std::optional<PhysicalKey> key = KeyForCharacter(c);
  if (!key) return Fail(error, token, "no key types this character");
  ++at_;
  return Take(item, ScriptItem::Key, *key, {});
}

KeyScriptReader::Took KeyScriptReader::OpenQuote(ScriptError& error) {
  const size_t close = Closing('"');
  if (close == std::string_view::npos)
    return Fail(error, RestOfLine(), "a quoted text must end with \" on the same line");
  // Its characters are typed one item at a time.
  inQuote_ = true;
  quoteEnd_ = close;
  ++at_;
  return Took::Nothing;
}

KeyScriptReader::Took KeyScriptReader::FromAngleToken(ScriptItem& item, ScriptError& error) {
  const size_t close = Closing('>');
  if (close == std::string_view::npos)
    return Fail(error, RestOfLine(), "a <...> token must end with > on the same line");
  const size_t open = at_;
  // text is the whole token with its brackets, inner what lies between them; open and close are
  // the brackets' places in the script.
  const AngleToken token{text_.substr(open, close - open + 1),
                         text_.substr(open + 1, close - open - 1), open, close};
  at_ = close + 1;
  // <data ...> is tried before anything else because it is the only token allowed while a file's
  // bytes are owed.
  if (token.inner.starts_with("data ")) return TakeData(token, item, error);
  if (fileBytes_) return Owed(error, token.text);
  const size_t blank = token.inner.find(' ');
  const std::string_view word = token.inner.substr(0, blank);
  for (const Handler& h : kHandlers) {
    // A word matches only when a blank follows it, unless the handler is bare. "<clock>" opens an
    // empty clock, but "<wait>" falls through to the key names.
    if (word != h.word || (blank == std::string_view::npos && !h.bare)) continue;
    return (this->*h.take)(token, item, error);
  }
  const std::optional<PhysicalKey> key = KeyNamed(std::string(token.inner));
  if (!key) return Fail(error, token.text, "unknown key name");
  return Take(item, ScriptItem::Key, *key, {});
}

KeyScriptReader::Took KeyScriptReader::TakeWait(const AngleToken& token, ScriptItem&,
                                                ScriptError& error) {
  // substr(5) drops "wait ". The comparisons are written negated, so a NaN fails too.
  const std::optional<double> s = ParseDecimal(std::string(token.inner.substr(5)));
  if (!s || !(*s >= 0) || !(*s <= kMaxScriptSeconds))
    return Fail(error, token.text, "the wait needs a number of seconds from 0 to 86400 (a day)");
  if (keyAt_) return Fail(error, token.text, "a key takes a <wait S> or an <at T>, not both");
  // Waits in a row add up: <wait 1> <wait 0.5> gives the next item a wait of 1.5.
  wait_ = wait_.value_or(0) + *s;
  return Took::Nothing;
}

KeyScriptReader::Took KeyScriptReader::TakeKeyTime(const AngleToken& token, ScriptItem&,
                                                   ScriptError& error) {
  const std::optional<double> s = ParseClockValue(token.inner.substr(3));
  if (!s || keyAt_)
    return Fail(
        error, token.text,
        "<at T> takes the key's time, seconds with at most 6 decimals, once before the key");
  if (wait_) return Fail(error, token.text, "a key takes a <wait S> or an <at T>, not both");
  keyAt_ = *s;
  return Took::Nothing;
}

KeyScriptReader::Took KeyScriptReader::OpenClock(const AngleToken& token, ScriptItem&,
                                                 ScriptError&) {
  // Its readings are taken one item at a time.
  inClock_ = true;
  clockEnd_ = token.close;
  // open + 6 is just past "<clock". For a bare <clock> that is already the '>', and no item comes.
  at_ = token.open + 6;
  return Took::Nothing;
}

KeyScriptReader::Took KeyScriptReader::TakeCheck(const AngleToken& token, ScriptItem& item,
                                                 ScriptError& error) {
  const std::optional<uint32_t> sum = ParseHex(token.inner.substr(6), 8);
  if (!sum)
    return Fail(error, token.text, "a check is 8 hexadecimal digits, a to f in small letters");
  const Took took = Recorded(item, error, ScriptItem::Check, token.text);
  if (took == Took::Item) item.check = *sum;
  return took;
}

KeyScriptReader::Took KeyScriptReader::TakeTimeOfDay(const AngleToken& token, ScriptItem& item,
                                                     ScriptError& error) {
  // substr(12) drops "time-of-day "; 86400 itself is refused, so the value stays within one day.
  const std::optional<double> s = ParseClockValue(token.inner.substr(12));
  if (!s || *s >= 86400)
    return Fail(error, token.text, "the time of day is seconds since midnight, below 86400");
  const Took took = Recorded(item, error, ScriptItem::TimeOfDay, token.text);
  if (took == Took::Item) item.seconds = *s;
  return took;
}

KeyScriptReader::Took KeyScriptReader::TakeFile(const AngleToken& token, ScriptItem& item,
                                                ScriptError& error) {
  // After "file " come a known data file's name, a fingerprint and an optional size; "none" and
  // "unread" are allowed only when no size follows.
  const std::vector<std::string_view> words = Words(token.inner.substr(5));
  const DataFileKind* kind = words.empty() ? nullptr : DataFileNamed(words[0]);
  if ((words.size() != 2 && words.size() != 3) || !kind ||
      !IsFingerprint(words[1], words.size() == 2))
    return Fail(error, token.text,
                "<file NAME FINGERPRINT [SIZE]> names SPINWORD.DAT or CHAMP.DAT and 16 hexadecimal "
                "digits (or none, or unread), and the size of the bytes that follow");
  std::optional<uint64_t> size;
  if (words.size() == 3) {
    size = ParseSize(words[2]);
    // The size may not pass the kind's maxBytes; ParseSize has already limited it to twelve
    // digits.
    if (!size || *size > kind->maxBytes)
      return Fail(
          error, token.text,
          std::string(kind->name) + " holds at most " + std::to_string(kind->maxBytes) + " bytes");
  }
  // Recorded clears the item, sets its kind and line and refuses a pending wait or at; the name,
  // fingerprint and size are filled in after it.
  if (Recorded(item, error, ScriptItem::File, token.text) == Took::Error) return Took::Error;
  item.name = words[0];
  item.fingerprint = words[1];
  item.size = size;
  // A positive size opens the owed count that <data ...> tokens pay down. A size of 0 carries no
  // data, so its fingerprint must equal FingerprintOf("").
  if (size && *size > 0) {
    fileBytes_ = FileBytes{item.name, item.fingerprint, *size, {}};
  } else if (size && item.fingerprint != FingerprintOf(""))
    return Fail(error, token.text,
                "the recording's copy of " + item.name +
                    " does not match its fingerprint: it was changed or damaged");
  return Took::Item;
}

KeyScriptReader::Took KeyScriptReader::TakeFolder(const AngleToken& token, ScriptItem& item,
                                                  ScriptError& error) {
  const Took took = Recorded(item, error, ScriptItem::Folder, token.text);
  if (took == Took::Item) item.name = token.inner.substr(4);
  return took;
}

KeyScriptReader::Took KeyScriptReader::TakeKeyFields(const AngleToken& token, ScriptItem& item,
                                                     ScriptError& error) {
  const std::vector<std::string_view> words = Words(token.inner.substr(4));
  std::optional<uint32_t> f[4];
  for (size_t n = 0; n < 4 && words.size() == 4; ++n) f[n] = ParseHex(words[n], 2);
  // FLAGS above 7 is refused because only its three low bits mean anything; e.g. "<key 1e 61 3 0>"
  // is Shift and grey.
  if (words.size() != 4 || !f[0] || !f[1] || !f[2] || !f[3] || *f[2] > 7)
    return Fail(error, token.text, "<key SCAN CHAR FLAGS DIGIT> takes 4 hexadecimal numbers");
  const PhysicalKey key{static_cast<uint8_t>(*f[0]),
                        static_cast<uint8_t>(*f[1]),
                        (*f[2] & 1) != 0,
                        (*f[2] & 2) != 0,
                        (*f[2] & 4) != 0,
                        static_cast<uint8_t>(*f[3])};
  return Take(item, ScriptItem::Key, key, {});
}

KeyScriptReader::Took KeyScriptReader::TakeSnap(const AngleToken& token, ScriptItem& item,
                                                ScriptError& error) {
  const std::string_view name = token.inner.substr(5);
  bool ok = !name.empty();
  for (char n : name)
    if (!(std::isalnum(static_cast<unsigned char>(n)) || n == '-' || n == '_' || n == '.'))
      ok = false;
  // Barring a leading '.' keeps the name from being "." or "..", and the length limit keeps its
  // files' names short.
  if (!ok || name[0] == '.' || name.size() > kMaxSnapName)
    return Fail(error, token.text,
                "a snapshot name is up to 200 letters, digits, '-', '_' and '.', not starting with "
                "'.'; its files go into the --out folder itself");
  if (keyAt_) return Fail(error, token.text, "<at T> stands before a key");
  return Take(item, ScriptItem::Snap, {}, std::string(name));
}

KeyScriptReader::Took KeyScriptReader::TakeData(const AngleToken& token, ScriptItem& item,
                                                ScriptError& error) {
  auto fail = [&](std::string message) { return Fail(error, token.text, std::move(message)); };
  if (!fileBytes_)
    return fail("<data ...> carries the bytes of the <file NAME FINGERPRINT SIZE> before it");
  std::optional<std::string> bytes = FromBase64(token.inner.substr(5));
  // An empty block is refused, so each <data ...> pays at least one owed byte.
  if (!bytes || bytes->empty()) return fail("<data ...> holds a file's bytes in base64");
  FileBytes& file = *fileBytes_;
  // A block may not run past what is owed: with 10 bytes owed, a block of 12 fails, and a block of
  // 10 completes the file.
  if (bytes->size() > file.owed) return fail("the data runs past the size of " + file.name);
  file.made.Add(*bytes);
  file.owed -= bytes->size();
  item = ScriptItem{};
  item.kind = ScriptItem::Data;
  item.name = file.name;
  item.bytes = std::move(*bytes);
  item.line = line_;
  if (file.owed == 0) {
    if (file.made.Text() != file.fingerprint)
      return fail("the recording's copy of " + file.name +
                  " does not match its fingerprint: it was changed or damaged");
    fileBytes_.reset();
  }
  return Took::Item;
}

// Reads every item once to find the first error and the first line holding a recording's item: any
// item but a key or snapshot, or a key with its own <at T>.
std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text) {
  KeyScript script;
  KeyScriptReader reader(text);
  ScriptItem item;
  ScriptError error;
  for (;;) {
    const KeyScriptReader::Result result = reader.Next(item, error);
    if (result == KeyScriptReader::Error) return error;
    if (result == KeyScriptReader::End) break;
    if (item.kind != ScriptItem::Key && item.kind != ScriptItem::Snap && !script.recordingLine)
      script.recordingLine = item.line;
    if (item.at && !script.recordingLine) script.recordingLine = item.line;
  }
  script.text = text;
  script.trailingWait = reader.TrailingWait();
  return script;
}

// Reads the items again, stopping at the first error or the end; for a script ParseKeyScript
// accepted, that is the end.
std::vector<ScriptItem> ScriptItems(const KeyScript& script) {
  std::vector<ScriptItem> items;
  KeyScriptReader reader(script.text);
  ScriptItem item;
  ScriptError error;
  while (reader.Next(item, error) == KeyScriptReader::Item) items.push_back(item);
  return items;
}

}  // namespace spin
