// The puzzle file as text, for owners who keep their puzzles elsewhere.
//
// The text form is UTF-8, one record a line: the category, a tab, the
// puzzle. Each character stands for one code page 437 byte of the record,
// written as the character the screen shows for it (so the control bytes 1
// to 31 are the screen's glyphs, ☺ to ▼); byte 0, which the screen shows as
// a blank, is written as ␀ (U+2400) so that it stays apart from the blank.
// Trailing blanks of each field are the field's fill: export leaves them
// out and import puts them back.
//
// On reading, a line may end in LF or in CR LF, and a byte-order mark at the
// start of the text is dropped. Lines that hold nothing but blanks and tabs,
// and lines whose first character is '#', are skipped. A backslash as the
// first character of a line is dropped and makes the rest of the line a
// record whatever it looks like: export writes one before a category that
// begins with '#' or '\', and writes a record whose two fields are blank
// as a backslash and a tab.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/puzzle_file.h"
#include "machine/exit_status.h"

namespace spin {

// Writes every record of DIR/SPINWORD.DAT to `out`, one line each, in the
// file's order. Every record can be written, whatever its bytes.
ExitStatus ExportPuzzles(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

// Adds the records of the text `file` to DIR/SPINWORD.DAT, which is made if
// missing. The text is read a line at a time and checked whole first: if any
// line is bad (not UTF-8, a character code page 437 lacks, no tab or a second
// one, a category of more than 20 characters or a puzzle of more than 40, a
// line of more than 64 KiB), nothing is written and the bad lines are named
// on `err` with their numbers and reasons, the first 20 of them, then a count
// of the rest (Refused). The reading stops, and nothing is written,
// where the file would come to hold more than 32767 puzzles. Lines the file
// can hold but the game handles oddly (a blank puzzle) are imported as
// written, with a warning on `err`. Records
// are kept byte for byte, repeats within the text included; a record whose
// puzzle is already in the file is skipped and reported on `out`. The new
// file replaces the old one whole, so an import that fails or is killed
// leaves the old file as it was. The import holds the file's lock while it
// runs: if the editor or another import has it, the import changes nothing
// and says the file is in use.
ExitStatus ImportPuzzles(const std::filesystem::path& file, const std::filesystem::path& dir,
                         std::ostream& out, std::ostream& err);

// One record as a line of the text form, ending in a line feed.
std::string PuzzleTextLine(const PuzzleRecord& record);

// A text in the text form, read.
struct PuzzleText {
  struct Entry {
    int line = 0;
    PuzzleRecord record;
  };
  std::vector<Entry> entries;         // the records, in the text's order
  std::vector<std::string> problems;  // "line 3: ...": the lines that make the text bad
  std::vector<std::string> warnings;  // "line 4: ...": imported all the same
};
PuzzleText ParsePuzzleText(std::string_view text);

}  // namespace spin
