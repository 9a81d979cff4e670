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

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_error.h"
#include "data/puzzle_file.h"

namespace spin {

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

// The first few notes of one kind that an import makes, and how many there
// were in all: a text of a million bad lines is reported, and kept, in a
// screenful.
template <typename Note>
class FirstNotes {
 public:
  static constexpr size_t kKept = 20;
  void Add(Note note) {
    if (first_.size() < kKept)
      first_.push_back(std::move(note));
    else
      ++more_;
  }
  const std::vector<Note>& First() const { return first_; }
  size_t More() const { return more_; }  // the notes left out
  size_t Count() const { return first_.size() + more_; }

 private:
  std::vector<Note> first_;
  size_t more_ = 0;
};

// A line of the text whose puzzle the file holds already (the same 40
// bytes, letter case counting, as the add screen compares): it is skipped.
struct SkippedLine {
  int line = 0;
  int32_t puzzle = 0;  // its number in the file
};

// What an import did, for the tool that ran it to say.
struct ImportReport {
  FirstNotes<std::string> badLines;  // "line 3, column 4: ...": nothing is imported
  FirstNotes<std::string> warnings;  // "line 7: ...": imported all the same
  FirstNotes<SkippedLine> skipped;
  int linesRead = 0;
  int32_t before = 0;  // the puzzles the file held
  size_t added = 0;    // the puzzles the text adds to them
  // The reading stopped at line `linesRead`, where the file would have come
  // to hold more than 32767 puzzles.
  bool tooMany = false;
  // A file that failed, and why; nothing was imported.
  enum class Step { OpeningText, ReadingText, OpeningFile, ReadingFile, WritingFile };
  struct Failure {
    Step step;
    FileError error;
  };
  std::optional<Failure> failure;

  // The text was refused: nothing was imported.
  bool Refused() const { return tooMany || badLines.Count() > 0; }
};

// Adds the records of the text `file` to the puzzle file `puzzleFile`, which
// is made if missing. The text is read a line at a time and checked whole
// first: if any line is bad (not UTF-8, a character code page 437 lacks, no
// tab or a second one, a category of more than 20 characters or a puzzle of
// more than 40, a line of more than 64 KiB), nothing is written. The reading
// stops, and nothing is written, where the file would come to hold more
// than 32767 puzzles. Lines the file can hold but the game handles oddly (a
// blank puzzle) are imported as written, with a warning. Records are kept
// byte for byte, repeats within the text included; a record whose puzzle is
// already in the file is skipped. The new file replaces the old one whole,
// so an import that fails or is killed leaves the old file as it was. The
// import holds the file's lock while it runs: if the editor or another
// import has it, the import changes nothing (the file is "in use").
ImportReport ImportPuzzleText(const std::filesystem::path& file,
                              const std::filesystem::path& puzzleFile);

}  // namespace spin
