// The starter puzzle set shipped in data/: every line must import cleanly
// and play fairly on the board.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace spin {
namespace {

// Limits of the two TAB-separated fields on one line of the data file.
constexpr size_t kMaxCategoryLength = 20;
constexpr size_t kMaxPuzzleLength = 39;

// Returns why a category or puzzle field breaks the rules, or "" if it is fine.
std::string FieldFault(std::string_view field, size_t maxLength) {
  // The checks run in this order, and the first one that fails is returned. For example, "  "
  // passes the character check and is reported as "has no letter" before the blank checks are
  // reached. "A  B" passes everything up to the double-blank check.
  if (field.empty()) return "is empty";
  if (field.size() > maxLength) return "is longer than " + std::to_string(maxLength);
  bool hasLetter = false;
  for (char c : field) {
    bool letter = c >= 'A' && c <= 'Z';
    hasLetter = hasLetter || letter;
    // Only capital letters, blank, apostrophe, hyphen, full stop and ampersand pass; a lowercase
    // letter or a digit stops the check at once.
    if (!letter && c != ' ' && c != '\'' && c != '-' && c != '.' && c != '&') {
      return "has a character other than A-Z, blank or ' - . &";
    }
  }
  if (!hasLetter) return "has no letter";
  if (field.front() == ' ' || field.back() == ' ') return "has a leading or trailing blank";
  if (field.find("  ") != std::string_view::npos) return "has a double blank";
  return "";
}

// Failures are gathered into one string instead of asserting line by line, so a single run lists
// every bad line.
TEST(StarterSet, EveryLineFollowsTheRules) {
  std::ifstream in(SPINWORD_SOURCE_DIR "/data/starter_puzzles.txt", std::ios::binary);
  ASSERT_TRUE(in) << "cannot open data/starter_puzzles.txt";

  std::string failures;
  auto fail = [&](int lineNumber, const std::string& reason) {
    failures += "line " + std::to_string(lineNumber) + ": " + reason + "\n";
  };

  std::map<std::string, int> firstLineOfPuzzle;
  std::set<std::string> categories;
  std::pair<std::string, std::string> previous;
  int puzzleCount = 0;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    size_t tab = line.find('\t');
    // A line with no TAB or with two TABs gets no further checks. It is not counted, and it is not
    // used for the order check.
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) {
      fail(lineNumber, "needs exactly one TAB between category and puzzle");
      continue;
    }
    std::string category = line.substr(0, tab);
    std::string puzzle = line.substr(tab + 1);
    if (std::string why = FieldFault(category, kMaxCategoryLength); !why.empty()) {
      fail(lineNumber, "category " + why);
    }
    if (std::string why = FieldFault(puzzle, kMaxPuzzleLength); !why.empty()) {
      fail(lineNumber, "puzzle " + why);
    }
    // The map keeps the first line number of each puzzle text. A repeat is reported against that
    // line even when its category differs.
    auto [first, isNew] = firstLineOfPuzzle.emplace(puzzle, lineNumber);
    if (!isNew) fail(lineNumber, "puzzle repeats line " + std::to_string(first->second));
    std::pair<std::string, std::string> key{category, puzzle};
    // Pairs compare by category, then by puzzle. Each line is compared only with the line before
    // it, and previous moves on even after an out-of-order line. An identical pair is not less, so
    // it is caught only as a repeat.
    if (puzzleCount > 0 && key < previous) fail(lineNumber, "out of order (category, then puzzle)");
    previous = std::move(key);
    categories.insert(category);
    ++puzzleCount;
  }

  EXPECT_TRUE(failures.empty()) << failures;
  // The counts include lines whose fields failed a rule, but not lines rejected for their TABs.
  EXPECT_GE(puzzleCount, 400);
  EXPECT_GE(categories.size(), 12u);
}

}  // namespace
}  // namespace spin
