#include "data/puzzle_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "data/puzzle_file.h"

namespace spin {

namespace {

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string FoldToCapitals(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Why a record cannot be carried by a line of text, or "".
std::string Uncarriable(std::string_view category, std::string_view puzzle) {
  if (category.find_first_of("\t\r\n") != std::string_view::npos)
    return "its category holds a tab or a line end";
  if (puzzle.find_first_of("\t\r\n") != std::string_view::npos)
    return "its puzzle holds a tab or a line end";
  if (!category.empty() && category.front() == '#')
    return "its category begins with '#', which marks a comment";
  if (IsBlankLine(category) && IsBlankLine(puzzle)) return "both its fields are blank";
  return {};
}

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

PuzzleLine ParsePuzzleLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  PuzzleLine parsed;
  if (IsBlankLine(line) || line.front() == '#') return parsed;
  parsed.kind = PuzzleLine::Bad;
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) {
    parsed.reason = "no tab between the category and the puzzle";
    return parsed;
  }
  if (line.find('\t', tab + 1) != std::string_view::npos) {
    parsed.reason = "more than one tab";
    return parsed;
  }
  const std::string_view category = TrimTrailingBlanks(line.substr(0, tab));
  const std::string_view puzzle = TrimTrailingBlanks(line.substr(tab + 1));
  if (category.empty()) {
    parsed.reason = "the category is empty";
  } else if (category.size() > kCategoryWidth) {
    parsed.reason =
        "the category has " + std::to_string(category.size()) + " characters; at most 20";
  } else if (puzzle.empty()) {
    parsed.reason = "the puzzle is empty";
  } else if (puzzle.size() > kPuzzleWidth) {
    parsed.reason = "the puzzle has " + std::to_string(puzzle.size()) + " characters; at most 40";
  } else {
    parsed.kind = PuzzleLine::Puzzle;
    parsed.category = FoldToCapitals(category);
    parsed.puzzle = FoldToCapitals(puzzle);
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
  int status = kToolDone;
  std::string text;
  for (int32_t n = 1; n <= count; ++n) {
    const PuzzleRecord r = file.ReadPuzzle(n);
    const std::string_view category = TrimTrailingBlanks(r.Category());
    const std::string_view puzzle = TrimTrailingBlanks(r.Puzzle());
    if (std::string why = Uncarriable(category, puzzle); !why.empty()) {
      err << "spinword: puzzle #" << n << " is left out: " << why << "\n";
      status = kToolRefused;
      continue;
    }
    text.append(category).append(1, '\t').append(puzzle).append(1, '\n');
  }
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
  return status;
}

int ImportPuzzles(const std::filesystem::path& textFile, const std::filesystem::path& dir,
                  std::ostream& out, std::ostream& err) {
  std::ifstream in(textFile, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    err << "spinword: cannot read " << textFile.string() << "\n";
    return kToolFileFailure;
  }

  // The whole text is checked before anything is written.
  struct Entry {
    int line;
    PuzzleRecord record;
  };
  std::vector<Entry> entries;
  std::map<std::string, int> lineOfPuzzle;  // the filled puzzle field, its first line
  std::vector<std::string> bad;
  std::istringstream lines(text);
  int lineNumber = 0;
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    PuzzleLine parsed = ParsePuzzleLine(line);
    if (parsed.kind == PuzzleLine::Skip) continue;
    if (parsed.kind == PuzzleLine::Bad) {
      bad.push_back("line " + std::to_string(lineNumber) + ": " + parsed.reason);
      continue;
    }
    const PuzzleRecord record = PuzzleRecord::FromTexts(parsed.category, parsed.puzzle);
    const std::string key(record.Puzzle());
    if (auto [it, added] = lineOfPuzzle.emplace(key, lineNumber); !added) {
      bad.push_back("line " + std::to_string(lineNumber) + ": the same puzzle as line " +
                    std::to_string(it->second));
      continue;
    }
    entries.push_back({lineNumber, record});
  }
  if (!bad.empty()) {
    for (const std::string& b : bad) err << textFile.string() << ": " << b << "\n";
    err << "spinword: " << Plural(bad.size(), "bad line") << "; nothing was imported\n";
    return kToolRefused;
  }

  PuzzleFile file;
  if (std::string error = file.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Import); !error.empty()) {
    err << "spinword: " << error << " Nothing was imported.\n";
    return kToolFileFailure;
  }
  const int32_t count = file.CountPuzzles();
  std::vector<PuzzleRecord> records;
  std::map<std::string, int32_t> stored;  // puzzle field, its first record
  for (int32_t n = 1; n <= count; ++n) {
    records.push_back(file.ReadPuzzle(n));
    stored.emplace(std::string(records.back().Puzzle()), n);
  }
  if (std::string error = file.TakeReadError(); !error.empty()) {
    err << "spinword: SPINWORD.DAT could not be read: " << error << "\n";
    return kToolFileFailure;
  }

  std::vector<PuzzleRecord> added;
  size_t skipped = 0;
  for (const Entry& e : entries) {
    if (auto it = stored.find(std::string(e.record.Puzzle())); it != stored.end()) {
      out << "line " << e.line << ": already in SPINWORD.DAT as puzzle #" << it->second
          << "; skipped\n";
      ++skipped;
      continue;
    }
    added.push_back(e.record);
  }
  if (int64_t{count} + static_cast<int64_t>(added.size()) > kMaxPuzzles) {
    err << "spinword: SPINWORD.DAT holds " << count << " puzzles; " << added.size()
        << " more would pass the most it can hold, 32767; nothing was imported\n";
    return kToolRefused;
  }
  records.insert(records.end(), added.begin(), added.end());
  if (!added.empty()) {
    if (std::string error = file.Replace(records); !error.empty()) {
      err << "spinword: nothing was imported: " << error << "\n";
      return kToolFileFailure;
    }
  }
  out << "Imported " << Plural(added.size(), "puzzle") << " into SPINWORD.DAT";
  if (skipped) out << " (" << skipped << " already there)";
  out << "; it now holds " << records.size() << ".\n";
  return kToolDone;
}

}  // namespace spin
