// The puzzle file as text, for owners who keep their puzzles elsewhere.
//
// One puzzle per line: the category, a tab, the puzzle. The bytes are the
// puzzle file's own (code page 437), written and read as they are. On
// reading, a line may end in CR LF; lines that hold nothing but blanks and
// tabs, and lines whose first character is '#', are skipped; trailing
// blanks of each field are dropped (they are the field's fill).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace spin {

// Exit statuses of the two tools.
inline constexpr int kToolDone = 0;
inline constexpr int kToolRefused = 1;  // bad lines, or records the text form cannot hold
inline constexpr int kToolFileFailure =
    2;  // a file could not be opened, read or written, or is in use

// Writes every puzzle of DIR/SPINWORD.DAT to `out`, one line each: the
// category and the puzzle with their trailing blanks removed. A record the
// text form cannot carry (a tab or line end inside a field, or a line that
// would read back as blank or as a comment) is left out and named on `err`,
// and the status is then kToolRefused.
int ExportPuzzles(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

// Adds the puzzles of `file` to DIR/SPINWORD.DAT, which is created if
// missing. Each line gets the add screen's checks: a category of 1 to 20
// characters and a puzzle of 1 to 40, letters folded to capitals, the
// puzzle compared with blanks filled to 40 against the file and the lines
// before it. The whole text is checked first: if any line is bad, nothing is
// written and every bad line is named on `err` with its number and reason
// (kToolRefused). A puzzle already in the file is skipped and reported on
// `out`; it is no error. The new file replaces the old one whole, so an
// import that fails or is killed leaves the old file as it was. The import
// holds the file's lock while it runs: if the editor or another import has
// it, the import changes nothing and says the file is in use.
int ImportPuzzles(const std::filesystem::path& file, const std::filesystem::path& dir,
                  std::ostream& out, std::ostream& err);

// One line of the text form, parsed.
struct PuzzleLine {
  enum Kind { Skip, Puzzle, Bad } kind = Skip;
  std::string category;  // folded to capitals, trailing blanks removed
  std::string puzzle;
  std::string reason;  // for Bad
};
PuzzleLine ParsePuzzleLine(std::string_view line);

}  // namespace spin
