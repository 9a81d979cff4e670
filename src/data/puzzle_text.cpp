#include "data/puzzle_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>

#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "machine/font.h"
#include "machine/utf8.h"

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
    const Utf8Char decoded = DecodeUtf8(line.substr(at));
    result.column = column;
    if (!decoded.valid) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<uint8_t>(line[at]));
      result.problem = std::string("not UTF-8 text (the byte ") + hex + ")";
      return result;
    }
    const char32_t c = decoded.codePoint;
    at += decoded.length;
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

// The longest line an import reads: far longer than any record's line, which
// is at most a few hundred bytes unless its fields end in thousands of
// blanks. A longer line is a bad line, and is not kept in memory.
constexpr size_t kMaxLineBytes = 65536;

// The lines of a file read one at a time, with little memory whatever the
// file holds.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line, without its LF, into `line`: true; false at the end of
  // the file or when a read failed (error() is then its errno). Of a line
  // longer than kMaxLineBytes only the first kMaxLineBytes come back, with
  // tooLong() set; restBlank() says whether the rest was only blanks, tabs
  // and CRs.
  bool Next(std::string& line) {
    line.clear();
    tooLong_ = false;
    restBlank_ = true;
    for (;;) {
      const size_t end = std::string_view(buffer_).find('\n', at_);
      const size_t stop = end == std::string::npos ? buffer_.size() : end;
      const size_t kept = std::min(stop - at_, kMaxLineBytes - line.size());
      line.append(buffer_, at_, kept);
      if (kept < stop - at_) {
        tooLong_ = true;
        if (restBlank_)
          restBlank_ = std::string_view(buffer_)
                           .substr(at_ + kept, stop - at_ - kept)
                           .find_first_not_of(" \t\r") == std::string_view::npos;
      }
      if (end != std::string::npos) {
        at_ = end + 1;
        return true;
      }
      buffer_.resize(kBlock);
      at_ = 0;
      ssize_t got;
      do got = ::read(fd_, buffer_.data(), kBlock);
      while (got < 0 && errno == EINTR);
      if (got < 0) error_ = errno;
      buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
      // The last line may have no LF.
      if (got <= 0) return got == 0 && (!line.empty() || tooLong_);
    }
  }
  bool tooLong() const { return tooLong_; }
  bool restBlank() const { return restBlank_; }
  int error() const { return error_; }

 private:
  static constexpr size_t kBlock = 65536;
  int fd_;
  std::string buffer_;
  size_t at_ = 0;
  bool tooLong_ = false;
  bool restBlank_ = true;
  int error_ = 0;
};

// What one line of the text gives: a record, nothing (a blank line or a
// comment), or a problem; each with "line N" in front of it.
struct TextLine {
  bool isRecord = false;
  PuzzleRecord record;
  std::string problem;
  std::vector<std::string> warnings;
};

TextLine ReadTextLine(std::string_view line, int lineNumber) {
  TextLine result;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (IsBlankLine(line) || line.front() == kCommentMark) return result;
  LineRecord read = ReadLine(line);
  const std::string where = "line " + std::to_string(lineNumber);
  if (!read.problem.empty()) {
    const std::string column =
        read.column ? ", column " + std::to_string(read.column) : std::string();
    result.problem = where + column + ": " + read.problem;
    return result;
  }
  for (const std::string& w : read.warnings) result.warnings.push_back(where + ": " + w);
  result.isRecord = true;
  result.record = read.record;
  return result;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  PuzzleText parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    TextLine read = ReadTextLine(line, lineNumber);
    if (!read.problem.empty()) parsed.problems.push_back(std::move(read.problem));
    for (std::string& w : read.warnings) parsed.warnings.push_back(std::move(w));
    if (read.isRecord) parsed.entries.push_back({lineNumber, read.record});
  }
  return parsed;
}

ImportReport ImportPuzzleText(const std::filesystem::path& textFile,
                              const std::filesystem::path& puzzleFile) {
  ImportReport report;
  const auto failed = [&](ImportReport::Step step, FileError error) {
    report.failure = ImportReport::Failure{step, std::move(error)};
    return report;
  };
  const FileDescriptor text = FileDescriptor::Open(textFile, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (!text) {
    const int error = errno;
    return failed(ImportReport::Step::OpeningText,
                  error == ENOENT ? FileError{.action = FileAction::Read,
                                              .file = textFile.string(),
                                              .error = error,
                                              .problem = FileProblem::Missing}
                                  : OpenFailure(textFile, error, FileAction::Read));
  }

  PuzzleFile file;
  if (auto opened = file.Open(puzzleFile, PuzzleFileUse::Import); !opened)
    return failed(ImportReport::Step::OpeningFile, std::move(opened.error()));
  auto read = file.ReadAll();
  if (!read) return failed(ImportReport::Step::ReadingFile, std::move(read.error()));
  std::vector<PuzzleRecord> records = std::move(*read);
  report.before = static_cast<int32_t>(records.size());
  std::map<PuzzleField, int32_t> stored;  // puzzle field, its first record
  for (int32_t n = 1; n <= report.before; ++n) stored.emplace(records[n - 1].puzzle, n);

  // The text is read a line at a time and checked whole before anything is
  // written; the reading stops where the file would hold too many puzzles.
  LineReader reader(text.get());
  std::string line;
  int& lineNumber = report.linesRead;
  while (!report.tooMany && reader.Next(line)) {
    ++lineNumber;
    if (lineNumber == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    if (reader.tooLong()) {
      // A long comment, or a long line of blanks, is skipped like a short one.
      if (line.front() == kCommentMark || (IsBlankLine(line) && reader.restBlank())) continue;
      report.badLines.Add("line " + std::to_string(lineNumber) + ": the line is longer than " +
                          std::to_string(kMaxLineBytes) + " bytes");
      continue;
    }
    TextLine read = ReadTextLine(line, lineNumber);
    if (!read.problem.empty()) report.badLines.Add(std::move(read.problem));
    for (std::string& w : read.warnings) report.warnings.Add(std::move(w));
    if (!read.isRecord) continue;
    if (auto it = stored.find(read.record.puzzle); it != stored.end()) {
      report.skipped.Add({lineNumber, it->second});
      continue;
    }
    records.push_back(read.record);
    report.tooMany = records.size() > static_cast<size_t>(kMaxPuzzles);
  }
  if (reader.error() != 0) {
    return failed(ImportReport::Step::ReadingText,
                  {.action = FileAction::Read, .file = textFile.string(), .error = reader.error()});
  }
  if (report.Refused()) return report;

  report.added = records.size() - static_cast<size_t>(report.before);
  if (report.added > 0) {
    if (auto replaced = file.Replace(records); !replaced)
      return failed(ImportReport::Step::WritingFile, std::move(replaced.error()));
  }
  return report;
}

}  // namespace spin
