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

// Where the token opened at `open` is closed by `mark` on the same line, or npos.
size_t Closing(std::string_view text, size_t open, char mark) {
  size_t close = text.find(mark, open + 1);
  size_t nl = text.find('\n', open + 1);
  return nl < close ? std::string_view::npos : close;
}

std::string_view RestOfLine(std::string_view text, size_t from) {
  return text.substr(from, text.find('\n', from) - from);
}

// A whole token of hexadecimal digits, at most `digits` of them.
std::optional<uint32_t> ParseHex(std::string_view text, size_t digits) {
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
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
      return false;
  return true;
}

}  // namespace

std::optional<double> ParseClockValue(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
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
  const long long micros = std::llround(seconds * 1e6);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", micros / 1000000, micros % 1000000);
  return text;
}

bool SameKey(const PhysicalKey& a, const PhysicalKey& b) {
  return a.scan == b.scan && a.ch == b.ch && a.shift == b.shift && a.grey == b.grey &&
         a.keypad == b.keypad && a.keypadDigit == b.keypadDigit;
}

std::string KeyToken(const PhysicalKey& key) {
  for (const char* name : {"Lt", "Quote", "Hash"})
    if (SameKey(*KeyNamed(name), key)) return std::string("<") + name + ">";
  for (const NamedKey& named : kNamedKeys)
    if (named.inScripts && named.name != "Space" && SameKey(named.key, key))
      return "<" + std::string(named.name) + ">";
  if (key.ch > ' ' && key.ch < 127) {
    const std::optional<PhysicalKey> typed = KeyForCharacter(static_cast<char>(key.ch));
    if (typed && SameKey(*typed, key)) return std::string(1, static_cast<char>(key.ch));
    // A letter typed with Shift reads as its small letter under Caps Lock.
    const char small = static_cast<char>(std::tolower(key.ch));
    const std::optional<PhysicalKey> shifted = KeyForCharacter(small);
    if (small != key.ch && shifted && SameKey(*shifted, key)) return std::string(1, small);
  }
  if (const std::optional<PhysicalKey> space = KeyForCharacter(' '); SameKey(*space, key))
    return "<Space>";
  char text[40];
  std::snprintf(text, sizeof text, "<key %x %x %x %x>", key.scan, key.ch,
                (key.shift ? 1 : 0) | (key.grey ? 2 : 0) | (key.keypad ? 4 : 0), key.keypadDigit);
  return text;
}

KeyScriptReader::Result KeyScriptReader::Next(ScriptItem& item, ScriptError& error) {
  // A quoted text or a <clock ...> token opens a run of items that the next
  // calls take one at a time; an empty one ("" or <clock>) gives none, and
  // the reading goes on past it here, not in a call deeper for each.
  bool again = false;
  Result result;
  do {
    again = false;
    result = Step(item, error, again);
  } while (again);
  return result;
}

KeyScriptReader::Result KeyScriptReader::Step(ScriptItem& item, ScriptError& error, bool& again) {
  const std::string_view text = text_;
  size_t& i = at_;
  // An item takes the wait written before it and the line it stands on.
  auto fail = [&](std::string_view token, std::string message) {
    error = ScriptError{line_, Printable(token), std::move(message)};
    return Error;
  };
  auto take = [&](ScriptItem::Kind kind, const PhysicalKey& key, std::string snapName) {
    item = ScriptItem{};
    item.kind = kind;
    item.key = key;
    item.snapName = std::move(snapName);
    item.wait = wait_;
    item.line = line_;
    if (kind == ScriptItem::Key) item.at = keyAt_;
    wait_.reset();
    keyAt_.reset();
    return Item;
  };
  // An item only a recording holds: no <wait S> or <at T> goes before it.
  auto recorded = [&](ScriptItem::Kind kind, std::string_view token) {
    if (wait_ || keyAt_)
      return fail(token, "a recording's clock, check and header items take no <wait S> or "
                         "<at T> before them");
    take(kind, {}, {});
    return Item;
  };
  if (inClock_) {
    while (i < clockEnd_ && text[i] == ' ') ++i;
    if (i < clockEnd_) {
      const size_t end = std::min(text.find(' ', i), clockEnd_);
      const std::string_view word = text.substr(i, end - i);
      i = end;
      if (word == "-") return recorded(ScriptItem::Poll, word);
      const std::optional<double> s = ParseClockValue(word);
      if (!s) return fail(word, "a clock reading is seconds with at most 6 decimals, or -");
      if (recorded(ScriptItem::Clock, word) == Error) return Error;
      item.seconds = *s;
      return Item;
    }
    inClock_ = false;
    i = clockEnd_ + 1;
  }
  // While a file's bytes are owed, only <data ...> tokens may come.
  auto owed = [&](std::string_view token) {
    return fail(token, "the recording's copy of " + fileBytes_->name + " ends " +
                           std::to_string(fileBytes_->owed) + " bytes short of its size");
  };
  if (inQuote_) {
    if (i < quoteEnd_) {
      auto key = KeyForCharacter(text[i]);
      if (!key)
        return fail(text.substr(i, DecodeUtf8(text.substr(i)).length),
                    "no key types this character");
      ++i;
      return take(ScriptItem::Key, *key, {});
    }
    inQuote_ = false;
    i = quoteEnd_ + 1;
  }
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line_;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (fileBytes_ && c != '<') return owed(RestOfLine(text, i).substr(0, 1));
    if (c == '"') {
      size_t close = Closing(text, i, '"');
      if (close == std::string_view::npos)
        return fail(RestOfLine(text, i), "a quoted text must end with \" on the same line");
      // Its characters are typed one item at a time.
      inQuote_ = true;
      quoteEnd_ = close;
      ++i;
      again = true;
      return End;
    }
    if (c == '<') {
      size_t close = Closing(text, i, '>');
      if (close == std::string_view::npos)
        return fail(RestOfLine(text, i), "a <...> token must end with > on the same line");
      const std::string_view token = text.substr(i, close - i + 1);
      const std::string_view inner = text.substr(i + 1, close - i - 1);
      i = close + 1;
      if (inner.starts_with("data ")) return TakeData(token, inner.substr(5), item, error);
      if (fileBytes_) return owed(token);
      if (inner.starts_with("wait ")) {
        const std::optional<double> s = ParseDecimal(std::string(inner.substr(5)));
        if (!s || !(*s >= 0) || !(*s <= kMaxScriptSeconds))
          return fail(token, "the wait needs a number of seconds from 0 to 86400 (a day)");
        if (keyAt_) return fail(token, "a key takes a <wait S> or an <at T>, not both");
        wait_ = wait_.value_or(0) + *s;
        continue;
      }
      if (inner.starts_with("at ")) {
        const std::optional<double> s = ParseClockValue(inner.substr(3));
        if (!s || keyAt_) return fail(token, "<at T> takes the key's time, seconds with at most 6 "
                                          "decimals, once before the key");
        if (wait_) return fail(token, "a key takes a <wait S> or an <at T>, not both");
        keyAt_ = *s;
        continue;
      }
      if (inner == "clock" || inner.starts_with("clock ")) {
        // Its readings are taken one item at a time.
        inClock_ = true;
        clockEnd_ = close;
        i = i - token.size() + 6;
        again = true;
        return End;
      }
      if (inner.starts_with("check ")) {
        const std::optional<uint32_t> sum = ParseHex(inner.substr(6), 8);
        if (!sum) return fail(token, "a check is 8 hexadecimal digits, a to f in small letters");
        if (recorded(ScriptItem::Check, token) == Error) return Error;
        item.check = *sum;
        return Item;
      }
      if (inner.starts_with("time-of-day ")) {
        const std::optional<double> s = ParseClockValue(inner.substr(12));
        if (!s || *s >= 86400)
          return fail(token, "the time of day is seconds since midnight, below 86400");
        if (recorded(ScriptItem::TimeOfDay, token) == Error) return Error;
        item.seconds = *s;
        return Item;
      }
      if (inner.starts_with("file ")) {
        const std::vector<std::string_view> words = Words(inner.substr(5));
        const DataFileKind* kind = words.empty() ? nullptr : DataFileNamed(words[0]);
        if ((words.size() != 2 && words.size() != 3) || !kind ||
            !IsFingerprint(words[1], words.size() == 2))
          return fail(token,
                      "<file NAME FINGERPRINT [SIZE]> names SPINWORD.DAT or CHAMP.DAT and "
                      "16 hexadecimal digits (or none, or unread), and the size of the "
                      "bytes that follow");
        std::optional<uint64_t> size;
        if (words.size() == 3) {
          size = ParseSize(words[2]);
          if (!size || *size > kind->maxBytes)
            return fail(token, std::string(kind->name) + " holds at most " +
                                   std::to_string(kind->maxBytes) + " bytes");
        }
        if (recorded(ScriptItem::File, token) == Error) return Error;
        item.name = words[0];
        item.fingerprint = words[1];
        item.size = size;
        if (size && *size > 0) {
          fileBytes_ = FileBytes{item.name, item.fingerprint, *size, {}};
        } else if (size && item.fingerprint != FingerprintOf("")) {
          return fail(token, "the recording's copy of " + item.name +
                                 " does not match its fingerprint: it was changed or damaged");
        }
        return Item;
      }
      if (inner.starts_with("dir ")) {
        if (recorded(ScriptItem::Folder, token) == Error) return Error;
        item.name = inner.substr(4);
        return Item;
      }
      if (inner.starts_with("key ")) {
        const std::vector<std::string_view> words = Words(inner.substr(4));
        std::optional<uint32_t> f[4];
        for (size_t n = 0; n < 4 && words.size() == 4; ++n) f[n] = ParseHex(words[n], 2);
        if (words.size() != 4 || !f[0] || !f[1] || !f[2] || !f[3] || *f[2] > 7)
          return fail(token, "<key SCAN CHAR FLAGS DIGIT> takes 4 hexadecimal numbers");
        PhysicalKey key{static_cast<uint8_t>(*f[0]), static_cast<uint8_t>(*f[1]),
                        (*f[2] & 1) != 0,           (*f[2] & 2) != 0,
                        (*f[2] & 4) != 0,           static_cast<uint8_t>(*f[3])};
        return take(ScriptItem::Key, key, {});
      }
      if (inner.starts_with("snap ")) {
        const std::string_view name = inner.substr(5);
        bool ok = !name.empty();
        for (char n : name)
          if (!(std::isalnum(static_cast<unsigned char>(n)) || n == '-' || n == '_' || n == '.'))
            ok = false;
        if (!ok || name[0] == '.' || name.size() > kMaxSnapName)
          return fail(token,
                      "a snapshot name is up to 200 letters, digits, '-', '_' and '.', not "
                      "starting with '.'; its files go into the --out folder itself");
        if (keyAt_) return fail(token, "<at T> stands before a key");
        return take(ScriptItem::Snap, {}, std::string(name));
      }
      std::optional<PhysicalKey> key = KeyNamed(std::string(inner));
      if (!key) return fail(token, "unknown key name");
      return take(ScriptItem::Key, *key, {});
    }
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           text[end] != '#')
      ++end;
    const std::string_view token = text.substr(i, end - i);
    if (end - i != DecodeUtf8(text.substr(i)).length)
      return fail(token, "a key is one character; write \"text\" for several");
    auto key = KeyForCharacter(c);
    if (!key) return fail(token, "no key types this character");
    ++i;
    return take(ScriptItem::Key, *key, {});
  }
  if (keyAt_) return fail("<at>", "<at T> stands before a key");
  if (fileBytes_) return owed("");
  return End;
}

KeyScriptReader::Result KeyScriptReader::TakeData(std::string_view token, std::string_view text,
                                                  ScriptItem& item, ScriptError& error) {
  auto fail = [&](std::string message) {
    error = ScriptError{line_, Printable(token), std::move(message)};
    return Error;
  };
  if (!fileBytes_)
    return fail("<data ...> carries the bytes of the <file NAME FINGERPRINT SIZE> before it");
  std::optional<std::string> bytes = FromBase64(text);
  if (!bytes || bytes->empty()) return fail("<data ...> holds a file's bytes in base64");
  FileBytes& file = *fileBytes_;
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
  return Item;
}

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

std::vector<ScriptItem> ScriptItems(const KeyScript& script) {
  std::vector<ScriptItem> items;
  KeyScriptReader reader(script.text);
  ScriptItem item;
  ScriptError error;
  while (reader.Next(item, error) == KeyScriptReader::Item) items.push_back(item);
  return items;
}

}  // namespace spin
