/*
 * Runs the puzzle export and import and words their results. Export reads every record of
 * SPINWORD.DAT in a folder and writes each one as a text line. Import hands the text to
 * ImportPuzzleText, then turns its report into messages on out and err and an exit status. A
 * failure to write the file is held back until warnings, an overflow and bad lines have been
 * reported.
 */
#include "puzzle_tools/puzzle_tools.h"

#include <cerrno>
#include <string>

#include "data/data_files.h"
#include "data/file_error.h"
#include "data/puzzle_file.h"
#include "data/puzzle_text.h"

namespace spin {

namespace {

// The word is plural unless the count is exactly one: 1 gives "1 bad line", while 0 and 2 give "0
// bad lines" and "2 bad lines".
std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Each note on a line of its own after `prefix`; then, if some were left
// out, how many.
template <typename Note, typename Words>
void Print(std::ostream& os, const FirstNotes<Note>& notes, const std::string& prefix,
           const char* what, Words words) {
  // notes.More() is how many were left out; when it is zero, no count line is printed.
  for (const Note& note : notes.First()) os << prefix << words(note) << "\n";
  if (notes.More()) os << prefix << "... and " << notes.More() << " more " << what << "\n";
}

// A file that kept the import from being made: what it says on `err`.
std::string FailureText(const ImportReport::Failure& failure, const std::filesystem::path& text) {
  const FileError& e = failure.error;
  switch (failure.step) {
    // A missing text is named by its own path, e.g. "there is no file puzzles.txt"; any other
    // opening error keeps the error's words.
    case ImportReport::Step::OpeningText:
      return e.problem == FileProblem::Missing ? "there is no file " + text.string()
                                               : FileErrorText(e);
    case ImportReport::Step::ReadingText:
      // A folder is named as what it is; any other failure of the read
      // follows the file's name.
      return e.error == EISDIR ? FileErrorText(e)
                               : text.string() + " could not be read: " +
                                     FileErrorText({.action = FileAction::Read, .error = e.error});
    case ImportReport::Step::OpeningFile: return FileErrorText(e) + ". Nothing was imported.";
    case ImportReport::Step::ReadingFile:
      return "SPINWORD.DAT could not be read: " + FileErrorText(e) + "; nothing was imported";
    case ImportReport::Step::WritingFile:
      // In place, but not made lasting: the words say what the file holds.
      if (e.problem == FileProblem::NotLasting) return FileErrorText(e);
      return "nothing was imported: " + FileErrorText(e);
  }
  return FileErrorText(e);
}

}  // namespace

ExitStatus ExportPuzzles(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  const auto records = ReadPuzzleFile(PuzzleFileIn(dir));
  if (!records) {
    const FileError& e = records.error();
    // A missing file and a missing folder both read as no SPINWORD.DAT in the folder; other errors
    // are worded by whether they came while opening or while reading.
    if (e.problem == FileProblem::Missing || e.problem == FileProblem::NoFolder)
      err << "spinword: there is no SPINWORD.DAT in " << dir.string() << "\n";
    else if (e.opening)
      err << "spinword: " << FileErrorText(e) << ".\n";
    else
      err << "spinword: SPINWORD.DAT could not be read: " << FileErrorText(e) << "\n";
    return ExitStatus::FileFailure;
  }
  // All the lines are gathered first and written in one go. The flush makes a failed write show in
  // the stream's state before it is checked.
  std::string text;
  for (const PuzzleRecord& record : *records) text += PuzzleTextLine(record);
  out << text;
  out.flush();
  if (!out) {
    err << "spinword: the puzzles could not be written out\n";
    return ExitStatus::FileFailure;
  }
  return ExitStatus::Done;
}

ExitStatus ImportPuzzles(const std::filesystem::path& file, const std::filesystem::path& dir,
                         std::ostream& out, std::ostream& err) {
  const ImportReport report = ImportPuzzleText(file, PuzzleFileIn(dir));
  const bool writing = report.failure && report.failure->step == ImportReport::Step::WritingFile;
  // Any failure but the write ends the import here with only its own message, before any warning
  // is printed.
  if (report.failure && !writing) {
    err << "spinword: " << FailureText(*report.failure, file) << "\n";
    return ExitStatus::FileFailure;
  }
  const std::string prefix = file.string() + ": ";
  const auto asWritten = [](const std::string& note) { return note; };
  Print(err, report.warnings, prefix, "warnings", asWritten);
  Print(err, report.badLines, prefix, "bad lines", asWritten);
  if (report.tooMany) {
    err << "spinword: SPINWORD.DAT holds " << report.before
        << " puzzles; the puzzles of the text up to line " << report.linesRead
        << " would pass the most it can hold, " << kMaxPuzzles << "; nothing was imported\n";
    return ExitStatus::Refused;
  }
  // A single bad line refuses the whole text, whatever the other lines hold.
  if (report.badLines.Count() > 0) {
    err << "spinword: " << Plural(report.badLines.Count(), "bad line")
        << "; nothing was imported\n";
    return ExitStatus::Refused;
  }
  if (writing) {
    err << "spinword: " << FailureText(*report.failure, file) << "\n";
    return ExitStatus::FileFailure;
  }
  // Lines already in the file go to out, not err, each with its line number and the puzzle number
  // it matches.
  Print(out, report.skipped, "", "already there", [](const SkippedLine& skipped) {
    return "line " + std::to_string(skipped.line) + ": already in SPINWORD.DAT as puzzle #" +
           std::to_string(skipped.puzzle) + "; skipped";
  });
  out << "Imported " << Plural(report.added, "puzzle") << " into SPINWORD.DAT";
  if (report.skipped.Count()) out << " (" << report.skipped.Count() << " already there)";
  // The sum is taken in size_t; e.g. 40 puzzles held and 3 added prints "it now holds 43."
  out << "; it now holds " << static_cast<size_t>(report.before) + report.added << ".\n";
  return ExitStatus::Done;
}

}  // namespace spin
