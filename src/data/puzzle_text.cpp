#include "data/puzzle_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/font.h"

namespace spin {

namespace {

// Byte 0 shows as a blank on the screen; in the text it needs a character of
// its own.
constexpr char32_t kNullCharacter = U'\u2400';
constexpr char kLiteralMark = '\\';
constexpr char kCommentMark = '#';

char32_t CharacterOf(uint8_t byte) { return byte == 0 ? kNullCharacter : Cp437ToUnicode(byte); }

// The code page 437 byte of each character the text form uses.
const std::unordered_map<char32_t, uint8_t>& ByteOfCharacter() {
  static const auto table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 0; b < 256; ++b) t.emplace(CharacterOf(static_cast<uint8_t>(b)), b);
    return t;
  }();
  return table;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character at the start of `text` and its length in bytes, or nothing
// when the bytes there are not UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included).
std::optional<std::pair<char32_t, size_t>> DecodeUtf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return std::pair{char32_t{lead}, size_t{1}};
  size_t length = 0;
  char32_t c = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair{c, length};
}

std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// One line of the text form read into a record, or the reason it cannot be.
struct LineRecord {
  PuzzleRecord record;
  std::string problem;
  size_t column = 0;  // where the problem is, when it is at one character
  std::vector<std::string> warnings;
};

LineRecord ReadLine(std::string_view line) {
  LineRecord result;
  size_t column = 1;
  if (line.front() == kLiteralMark) {
    line.remove_prefix(1);
    ++column;
  }
  // The line as code page 437 bytes, the tab kept as the separator.
  std::string bytes;
  std::optional<size_t> tab;
  for (size_t at = 0; at < line.size(); ++column) {
    const auto decoded = DecodeUtf8(line.substr(at));
    result.column = column;
    if (!decoded) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<uint8_t>(line[at]));
      result.problem = std::string("not UTF-8 text (the byte ") + hex + ")";
      return result;
    }
    const auto [c, length] = *decoded;
    at += length;
    if (c == U'\t') {
      if (tab) {
        result.problem = "a second tab; a field cannot hold a tab";
        return result;
      }
      tab = bytes.size();
      continue;
    }
    const auto& table = ByteOfCharacter();
    const auto it = table.find(c);
    if (it == table.end()) {
      const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
      result.problem =
          CodePointName(c) + (control ? ", a control character," : "") + " is not in code page 437";
      return result;
    }
    bytes += static_cast<char>(it->second);
  }
  result.column = 0;
  if (!tab) {
    result.problem = "no tab between the category and the puzzle";
    return result;
  }
  const std::string_view all(bytes);
  const std::string_view category = TrimTrailingBlanks(all.substr(0, *tab));
  const std::string_view puzzle = TrimTrailingBlanks(all.substr(*tab));
  if (category.size() > kCategoryWidth) {
    result.problem =
        "the category has " + std::to_string(category.size()) + " characters; at most 20";
  } else if (puzzle.size() > kPuzzleWidth) {
    result.problem = "the puzzle has " + std::to_string(puzzle.size()) + " characters; at most 40";
  } else {
    result.record = PuzzleRecord::FromTexts(category, puzzle);
    if (puzzle.empty()) result.warnings.push_back("the puzzle is blank; imported as written");
  }
  return result;
}

// The whole of a file as bytes, or why it cannot be read (naming it).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& reason) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = errno == ENOENT ? "there is no file " + file.string()
                             : OpenFailureReason(file, errno, false);
    return std::nullopt;
  }
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = errno == EISDIR ? file.string() + " is a folder, not a file"
                               : file.string() + " could not be read: " + FailureReason(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string PuzzleTextLine(const PuzzleRecord& record) {
  const std::string_view category = TrimTrailingBlanks(record.Category());
  const std::string_view puzzle = TrimTrailingBlanks(record.Puzzle());
  std::string line;
  // A line that would read back as a comment, as blank, or as losing its
  // own leading backslash is marked as a record.
  if ((!category.empty() &&
       (category.front() == kCommentMark || category.front() == kLiteralMark)) ||
      (category.empty() && puzzle.empty()))
    line += kLiteralMark;
  for (char b : category) AppendUtf8(line, CharacterOf(static_cast<uint8_t>(b)));
  line += '\t';
  for (char b : puzzle) AppendUtf8(line, CharacterOf(static_cast<uint8_t>(b)));
  line += '\n';
  return line;
}

PuzzleText ParsePuzzleText(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  PuzzleText parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsBlankLine(line) || line.front() == kCommentMark) continue;
    LineRecord read = ReadLine(line);
    const std::string where = "line " + std::to_string(lineNumber);
    if (!read.problem.empty()) {
      const std::string column =
          read.column ? ", column " + std::to_string(read.column) : std::string();
      parsed.problems.push_back(where + column + ": " + read.problem);
      continue;
    }
    for (const std::string& w : read.warnings) parsed.warnings.push_back(where + ": " + w);
    parsed.entries.push_back({lineNumber, read.record});
  }
  return parsed;
}

int ExportPuzzles(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  const std::filesystem::path path = dir / "SPINWORD.DAT";
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 && errno == ENOENT) {
    err << "spinword: there is no SPINWORD.DAT in " << dir.string() << "\n";
    return kToolFileFailure;
  }
  PuzzleFile file;
  if (std::string error = file.Open(path, PuzzleFileUse::Export); !error.empty()) {
    err << "spinword: " << error << "\n";
    return kToolFileFailure;
  }
  const int32_t count = file.CountPuzzles();
  std::string text;
  for (int32_t n = 1; n <= count; ++n) text += PuzzleTextLine(file.ReadPuzzle(n));
  if (std::string error = file.TakeReadError(); !error.empty()) {
    err << "spinword: SPINWORD.DAT could not be read: " << error << "\n";
    return kToolFileFailure;
  }
  out << text;
  out.flush();
  if (!out) {
    err << "spinword: the puzzles could not be written out\n";
    return kToolFileFailure;
  }
  return kToolDone;
}

int ImportPuzzles(const std::filesystem::path& textFile, const std::filesystem::path& dir,
                  std::ostream& out, std::ostream& err) {
  std::string reason;
  const std::optional<std::string> text = ReadWholeFile(textFile, reason);
  if (!text) {
    err << "spinword: " << reason << "\n";
    return kToolFileFailure;
  }

  // The whole text is checked before anything is written.
  const PuzzleText parsed = ParsePuzzleText(*text);
  for (const std::string& w : parsed.warnings) err << textFile.string() << ": " << w << "\n";
  if (!parsed.problems.empty()) {
    for (const std::string& p : parsed.problems) err << textFile.string() << ": " << p << "\n";
    err << "spinword: " << Plural(parsed.problems.size(), "bad line") << "; nothing was imported\n";
    return kToolRefused;
  }

  PuzzleFile file;
  if (std::string error = file.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Import); !error.empty()) {
    err << "spinword: " << error << " Nothing was imported.\n";
    return kToolFileFailure;
  }
  const int32_t count = file.CountPuzzles();
  std::vector<PuzzleRecord> records;
  records.reserve(static_cast<size_t>(count) + parsed.entries.size());
  std::map<PuzzleField, int32_t> stored;  // puzzle field, its first record
  for (int32_t n = 1; n <= count; ++n) {
    records.push_back(file.ReadPuzzle(n));
    stored.emplace(records.back().puzzle, n);
  }
  if (std::string error = file.TakeReadError(); !error.empty()) {
    err << "spinword: SPINWORD.DAT could not be read: " << error << "; nothing was imported\n";
    return kToolFileFailure;
  }

  size_t skipped = 0;
  for (const PuzzleText::Entry& e : parsed.entries) {
    if (auto it = stored.find(e.record.puzzle); it != stored.end()) {
      out << "line " << e.line << ": already in SPINWORD.DAT as puzzle #" << it->second
          << "; skipped\n";
      ++skipped;
      continue;
    }
    records.push_back(e.record);
  }
  const size_t added = records.size() - static_cast<size_t>(count);
  if (records.size() > static_cast<size_t>(kMaxPuzzles)) {
    err << "spinword: SPINWORD.DAT holds " << count << " puzzles; " << added
        << " more would pass the most it can hold, 32767; nothing was imported\n";
    return kToolRefused;
  }
  if (added > 0) {
    if (std::string error = file.Replace(records); !error.empty()) {
      err << "spinword: nothing was imported: " << error << "\n";
      return kToolFileFailure;
    }
  }
  out << "Imported " << Plural(added, "puzzle") << " into SPINWORD.DAT";
  if (skipped) out << " (" << skipped << " already there)";
  out << "; it now holds " << records.size() << ".\n";
  return kToolDone;
}

}  // namespace spin
