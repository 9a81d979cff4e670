// The puzzle file as text: export, import, and the checks an import makes
// before it writes anything.
#include "data/puzzle_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "data/puzzle_file.h"
#include "file_faults.h"
#include "puzzle_tools/puzzle_tools.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::AsUnprivileged;
using testing::FileSizeLimit;
using testing::MakeSocket;
using testing::ReadBytes;
using testing::RecordBytes;
using testing::TempDir;
using testing::WriteBytes;

struct ToolRun {
  ExitStatus status;
  std::string out, err;
};

// Runs ExportPuzzles on the folder and catches both of its streams in string streams, so a test
// can compare the exact text written to each, along with the exit status.
ToolRun Export(const std::filesystem::path& dir) {
  std::ostringstream out, err;
  ExitStatus status = ExportPuzzles(dir, out, err);
  return {status, out.str(), err.str()};
}

// The text goes into a TempDir of its own, not into dir, so the folder being imported into holds
// only what the import itself writes; the Names checks below depend on that.
ToolRun Import(const std::string& text, const std::filesystem::path& dir) {
  TempDir source;
  WriteBytes(source / "puzzles.txt", text);
  std::ostringstream out, err;
  ExitStatus status = ImportPuzzles(source / "puzzles.txt", dir, out, err);
  return {status, out.str(), err.str()};
}

// Trailing blanks of each field are dropped, and leading blanks are kept ("  FOOD"). Byte 0x88
// comes out as ê, as code page 437 reads it. The third record is raw bytes that fill the 20-byte
// category and the 40-byte puzzle exactly, so nothing is trimmed from it.
TEST(PuzzleText, ExportWritesUtf8OneLinePerRecordWithoutTheFill) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", RecordBytes("ANIMALS", "BLUE WHALE") +
                                       RecordBytes("  FOOD", "Cr\x88pe, SUZETTE") +
                                       std::string(20, 'C') + std::string(40, 'P'));
  ToolRun run = Export(dir.path());
  EXPECT_EQ(run.status, ExitStatus::Done);
  EXPECT_EQ(run.out, "ANIMALS\tBLUE WHALE\n  FOOD\tCrêpe, SUZETTE\n" + std::string(20, 'C') + "\t" +
                         std::string(40, 'P') + "\n");
  EXPECT_EQ(run.err, "");
}

// Records of any bytes as lines: the screen's glyphs for control bytes, a
// mark where a line would read back as a comment or as blank.
TEST(PuzzleText, EveryRecordHasALine) {
  // Each case pairs a category and a puzzle with the exact line PuzzleTextLine must give. "#1
  // HITS" gains a leading backslash because import reads a line that starts with # as a comment.
  // "\\BACK" gains a second one because import drops one leading backslash. Two blank fields give
  // "\\\t" so the line is not skipped as blank; all-blank fields trim to the same line.
  const struct {
    std::string category, puzzle, line;
  } cases[] = {
      {"#1 HITS", "SONG", "\\#1 HITS\tSONG\n"},
      {"\\BACK", "SLASH", "\\\\BACK\tSLASH\n"},
      {"", "", "\\\t\n"},
      {"   ", "  ", "\\\t\n"},
      {"", "NO CATEGORY", "\tNO CATEGORY\n"},
      {"NO PUZZLE", "", "NO PUZZLE\t\n"},
      {"  LEAD", " #NOT A COMMENT", "  LEAD\t #NOT A COMMENT\n"},
      {"TAB\tIN", "LINE\nEND\r", "TAB○IN\tLINE◙END♪\n"},
      {std::string("ZERO\0", 5), std::string("A\0B", 3), "ZERO␀\tA␀B\n"},
      {"\x01\x7f\xb0\xff", "\xe1\xe0\xfe", "☺⌂░\u00a0\tßα■\n"},
      {"food", "cr\x88pe", "food\tcrêpe\n"},
  };
  // The expected line is streamed on failure so the failing case can be told apart.
  for (const auto& c : cases)
    EXPECT_EQ(PuzzleTextLine(PuzzleRecord::FromTexts(c.category, c.puzzle)), c.line) << c.line;
}

// Whatever the editor or the file holds comes back byte for byte.
TEST(PuzzleText, ExportThenImportIntoAnEmptyFolderGivesTheSameFile) {
  // 300 bytes make five 60-byte records. The values i % 256 run through 0 to 255 and then 0 to 43
  // again, so every byte value lands somewhere in a field.
  std::string everyByte;  // bytes 0 to 255, five records' worth
  for (int i = 0; i < 300; ++i) everyByte += static_cast<char>(i % 256);
  const std::string files[] = {
      // What the EDIT screen can make: an empty category (20 blanks), an
      // empty puzzle, two equal records, puzzles equal but for case.
      RecordBytes("", "PUZZLE") + RecordBytes("CAT", "") + std::string(60, ' ') +
          RecordBytes("SAME", "TWICE") + RecordBytes("SAME", "TWICE") +
          RecordBytes("CASE", "ZEBRA") + RecordBytes("CASE", "zebra"),
      // Lines that would read as comments or lose their first backslash.
      RecordBytes("#1 HITS", "SONG") + RecordBytes("\\", "\\") + RecordBytes("#", ""),
      everyByte,
      std::string(120, '\0'),
      "",
  };
  // Fresh folders for each file, so every import goes into a folder that has no SPINWORD.DAT yet.
  for (const std::string& bytes : files) {
    TempDir dir, empty;
    WriteBytes(dir / "SPINWORD.DAT", bytes);
    ToolRun exported = Export(dir.path());
    ASSERT_EQ(exported.status, ExitStatus::Done) << exported.err;
    ToolRun imported = Import(exported.out, empty.path());
    ASSERT_EQ(imported.status, ExitStatus::Done) << imported.err;
    // An empty file exports no lines, and importing no lines into an empty folder must not make
    // the file at all.
    if (bytes.empty()) {
      EXPECT_FALSE(std::filesystem::exists(empty / "SPINWORD.DAT"));
      continue;
    }
    // On a mismatch the exported text is printed, so the line that lost or changed bytes can be
    // found.
    EXPECT_EQ(ReadBytes(empty / "SPINWORD.DAT"), bytes) << exported.out;
  }

  TempDir dir, empty;
  // The starter file is copied in, and its size is checked against 688 records of 60 bytes before
  // the round trip is trusted to cover it whole.
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 688u * 60);
  ToolRun exported = Export(dir.path());
  ASSERT_EQ(exported.status, ExitStatus::Done) << exported.err;
  ASSERT_EQ(Import(exported.out, empty.path()).status, ExitStatus::Done);
  EXPECT_EQ(ReadBytes(empty / "SPINWORD.DAT"), ReadBytes(dir / "SPINWORD.DAT"));
}

// With no SPINWORD.DAT the export fails with FileFailure and the message names the missing file;
// it must not make an empty file in its place.
TEST(PuzzleText, ExportNeedsTheFile) {
  TempDir dir;
  ToolRun run = Export(dir.path());
  EXPECT_EQ(run.status, ExitStatus::FileFailure);
  EXPECT_NE(run.err.find("there is no SPINWORD.DAT"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "SPINWORD.DAT"));
}

// Export only reads: what keeps it from reading is named as it is.
TEST(PuzzleText, ExportNamesWhatKeepsItFromTheFile) {
  // Each case from PuzzleFilesInTheWay has a name, a make step that prepares the folder, and the
  // words the message must hold. The setup runs before AsUnprivileged is made, and the export runs
  // under it.
  for (const auto& c : testing::PuzzleFilesInTheWay()) {
    TempDir dir;
    c.make(dir.path());
    AsUnprivileged user;
    ToolRun run = Export(dir.path());
    EXPECT_EQ(run.status, ExitStatus::FileFailure) << c.name;
    // The whole standard error is compared: "spinword: ", then the case's words, a full stop and a
    // line end, with nothing else.
    EXPECT_EQ(run.err, "spinword: " + c.words + ".\n") << c.name;
  }

  // A read-only file in a read-only folder is exported all the same.
  TempDir dir;
  // The file is 0444 and its folder 0555, so neither can be written; the export must still print
  // the record.
  WriteBytes(dir / "SPINWORD.DAT", RecordBytes("A", "B"));
  std::filesystem::permissions(dir / "SPINWORD.DAT", std::filesystem::perms(0444));
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
  AsUnprivileged user;
  EXPECT_EQ(Export(dir.path()).out, "A\tB\n");
}

TEST(PuzzleText, ImportReadsUtf8AsWrittenAndSkipsBlankAndCommentLines) {
  TempDir dir;
  ToolRun run = Import(
      "\xEF\xBB\xBF# a comment after a byte-order mark\r\n"
      "\r\n"
      "   \t  \n"
      "animals\tBlue Whale   \r\n"
      "#\tNOT A PUZZLE\n"
      "FOOD\tCrêpe, SUZETTE\n"
      "\\#1\t\n"
      "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ\t" +
          std::string(40, 'P'),  // 20 characters in 40 bytes; no line end at the end
      dir.path());
  EXPECT_EQ(run.status, ExitStatus::Done) << run.err;
  // The trailing blanks after "Blue Whale" vanish into the record's fill. ê becomes 0x88, and each
  // É the byte 0x90 the expected bytes show; lower-case letters are stored unchanged.
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"),
            RecordBytes("animals", "Blue Whale") + RecordBytes("FOOD", "Cr\x88pe, SUZETTE") +
                RecordBytes("#1", "") + std::string(20, '\x90') + std::string(40, 'P'));
  EXPECT_EQ(run.out, "Imported 4 puzzles into SPINWORD.DAT; it now holds 4.\n");
  // What the file holds but the game handles oddly is named, not refused;
  // small letters the game plays as their capitals.
  EXPECT_EQ(run.err.find("small letters"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": line 7: the puzzle is blank; imported as written\n"),
            std::string::npos);
}

TEST(PuzzleText, ABadImportChangesNothingAndNamesEveryBadLine) {
  TempDir dir;
  const std::string before = RecordBytes("OLD", "PUZZLE");
  WriteBytes(dir / "SPINWORD.DAT", before);
  ToolRun run = Import(
      "GOOD\tFIRST\n"
      "NO TAB HERE\n"
      "A\tB\tC\n"
      "FOOD\tCRÊPE\n"
      "BYTES\tCR\x88PE\n"
      "BELL\tRING\x07\n"
      "EURO\t5 €\n" +
          std::string(21, 'C') + "\tLONG CATEGORY\n" + "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ\tLONG\n" + "LONG\t" +
          std::string(41, 'P') + "\n",
      dir.path());
  EXPECT_EQ(run.status, ExitStatus::Refused);
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before);
  const char* expected[] = {
      ": line 2: no tab between the category and the puzzle\n",
      ": line 3, column 4: a second tab; a field cannot hold a tab\n",
      ": line 4, column 8: U+00CA is not in code page 437\n",
      ": line 5, column 9: not UTF-8 text (the byte 0x88)\n",
      ": line 6, column 10: U+0007, a control character, is not in code page 437\n",
      ": line 7, column 8: U+20AC is not in code page 437\n",
      ": line 8: the category has 21 characters; at most 20\n",
      ": line 9: the category has 21 characters; at most 20\n",
      ": line 10: the puzzle has 41 characters; at most 40\n",
      "9 bad lines; nothing was imported",
  };
  // Each message is looked for anywhere in the error text, so their order is not checked, only
  // that each is there.
  for (const char* e : expected) EXPECT_NE(run.err.find(e), std::string::npos) << e << run.err;
  EXPECT_EQ(run.err.find(": line 1:"), std::string::npos);

  // Into a folder without the file, a bad import does not even create it.
  TempDir empty;
  // The refusal comes before the import touches the folder, so no empty SPINWORD.DAT appears.
  EXPECT_EQ(Import("NO TAB\n", empty.path()).status, ExitStatus::Refused);
  EXPECT_FALSE(std::filesystem::exists(empty / "SPINWORD.DAT"));
}

// 1000 lines without a tab: the first 20 are named, and the other 980 are counted in one line. The
// closing total still says 1000. The whole error stays under 25 lines.
TEST(PuzzleText, ManyBadLinesAreCountedAfterAScreenful) {
  TempDir dir;
  std::string text;
  for (int n = 0; n < 1000; ++n) text += "NO TAB " + std::to_string(n) + "\n";
  ToolRun run = Import(text, dir.path());
  EXPECT_EQ(run.status, ExitStatus::Refused);
  EXPECT_NE(run.err.find(": line 20: no tab"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(": line 21:"), std::string::npos);
  EXPECT_NE(run.err.find(": ... and 980 more bad lines\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("spinword: 1000 bad lines; nothing was imported\n"), std::string::npos);
  EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 25);
}

TEST(PuzzleText, ALineLongerThan64KiBIsABadLineUnlessItIsACommentOrBlank) {
  TempDir dir;
  const std::string huge(70000, 'X');
  ToolRun run =
      Import("#" + huge + "\n" + std::string(70000, ' ') + "\t\n" + "A\tB" + huge + "\nA\tONE\n",
             dir.path());
  EXPECT_EQ(run.status, ExitStatus::Refused);
  EXPECT_NE(run.err.find(": line 3: the line is longer than 65536 bytes\n"), std::string::npos)
      << run.err.substr(0, 400);
  EXPECT_NE(run.err.find("1 bad line; nothing"), std::string::npos) << run.err.substr(0, 400);
  EXPECT_LT(run.err.size(), 400u);
  EXPECT_FALSE(std::filesystem::exists(dir / "SPINWORD.DAT"));
}

// A missing text file, and a text path that is a folder, each give FileFailure with its exact
// message, and no SPINWORD.DAT is made in dir.
TEST(PuzzleText, AnImportTextThatCannotBeReadIsNamed) {
  TempDir dir;
  const struct {
    std::filesystem::path text;
    std::string message;
  } cases[] = {
      {dir / "missing.txt", "spinword: there is no file " + (dir / "missing.txt").string() + "\n"},
      {dir.path(), "spinword: " + dir.path().string() + " is a folder, not a file\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(ImportPuzzles(c.text, dir.path(), out, err), ExitStatus::FileFailure);
    EXPECT_EQ(err.str(), c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "SPINWORD.DAT"));
}

TEST(PuzzleText, PuzzlesAlreadyInTheFileAreSkippedRepeatsInTheTextKept) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", RecordBytes("ANIMALS", "ZEBRA") + RecordBytes("BIRDS", "ROBIN"));
  ToolRun run =
      Import("OTHER\tZEBRA\nBIRDS\tWREN\nBIRDS\tWREN\nBIRDS\tROBIN\nOTHER\tzebra\n", dir.path());
  EXPECT_EQ(run.status, ExitStatus::Done);
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"),
            RecordBytes("ANIMALS", "ZEBRA") + RecordBytes("BIRDS", "ROBIN") +
                RecordBytes("BIRDS", "WREN") + RecordBytes("BIRDS", "WREN") +
                RecordBytes("OTHER", "zebra"));
  EXPECT_EQ(run.out,
            "line 1: already in SPINWORD.DAT as puzzle #1; skipped\n"
            "line 4: already in SPINWORD.DAT as puzzle #2; skipped\n"
            "Imported 3 puzzles into SPINWORD.DAT (2 already there); it now holds 5.\n");
}

// Growing an empty file to 32765 × 60 bytes makes 32765 records of zero bytes. Three more would
// give 32768, one past 32767, so the import is refused and the size is unchanged. Two more reach
// exactly 32767 and are accepted.
TEST(PuzzleText, AnImportThatWouldPassTheRecordLimitIsRefused) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", "");
  std::filesystem::resize_file(dir / "SPINWORD.DAT", uintmax_t{32765} * 60);
  ToolRun run = Import("A\tONE\nA\tTWO\nA\tTHREE\n", dir.path());
  EXPECT_EQ(run.status, ExitStatus::Refused);
  EXPECT_NE(run.err.find("32767"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), uintmax_t{32765} * 60);
  EXPECT_EQ(Import("A\tONE\nA\tTWO\n", dir.path()).status, ExitStatus::Done);
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), uintmax_t{32767} * 60);

  // The reading stops at the limit: what comes after is not even looked at.
  std::filesystem::resize_file(dir / "SPINWORD.DAT", uintmax_t{32765} * 60);
  run = Import("A\tONE\nA\tTWO\nA\tTHREE\nNO TAB\n", dir.path());
  EXPECT_EQ(run.status, ExitStatus::Refused);
  EXPECT_NE(run.err.find("up to line 3 would pass the most it can hold, 32767; nothing was "
                         "imported"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("line 4"), std::string::npos) << run.err;
}

// Under FileSizeLimit(150), the new file would need 60 + 3 × 60 = 240 bytes. The write fails, the
// status is FileFailure, and the old bytes stay as they were.
TEST(PuzzleText, AnImportStoppedByAFullDiskWritesNothing) {
  TempDir dir;
  const std::string before = RecordBytes("OLD", "PUZZLE");
  WriteBytes(dir / "SPINWORD.DAT", before);
  FileSizeLimit limit(150);
  ToolRun run = Import("A\tONE\nA\tTWO\nA\tTHREE\n", dir.path());
  EXPECT_EQ(run.status, ExitStatus::FileFailure);
  EXPECT_NE(run.err.find("nothing was imported"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before);
}

// The names in a folder, to see that an import leaves nothing behind.
std::set<std::string> Names(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(PuzzleText, AnImportReplacesTheFileWholeKeepingItsPermissions) {
  TempDir dir;
  const std::string before = RecordBytes("OLD", "PUZZLE");
  WriteBytes(dir / "SPINWORD.DAT", before);
  std::filesystem::permissions(dir / "SPINWORD.DAT", std::filesystem::perms(0640));
  // What a killed import leaves goes with the next one; other files stay.
  WriteBytes(dir / ".SPINWORD.DAT.0123abcd", RecordBytes("HALF", "DONE"));
  WriteBytes(dir / ".SPINWORD.DAT.notes", "mine");
  struct stat old {};
  ASSERT_EQ(::stat((dir / "SPINWORD.DAT").c_str(), &old), 0);
  ASSERT_EQ(Import("NEW\tONE\n", dir.path()).status, ExitStatus::Done);
  struct stat now {};
  ASSERT_EQ(::stat((dir / "SPINWORD.DAT").c_str(), &now), 0);
  // A new inode shows the file was replaced by a rename, not rewritten in place.
  EXPECT_NE(now.st_ino, old.st_ino);  // a new file, renamed over the old one
  // Masking keeps only the permission bits; the new file must carry the old file's 0640.
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before + RecordBytes("NEW", "ONE"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"SPINWORD.DAT", ".SPINWORD.DAT.notes"}));
  // Removed so that the later Names checks expect SPINWORD.DAT alone.
  std::filesystem::remove(dir / ".SPINWORD.DAT.notes");

  // A symbolic link is not followed: the import is refused, the link and
  // the file it leads to stay as they were.
  TempDir linked;
  // The link lives in another folder and leads to the real file, so the refusal can be checked in
  // both folders.
  std::filesystem::create_symlink(dir / "SPINWORD.DAT", linked / "SPINWORD.DAT");
  const ToolRun refused = Import("NEW\tTWO\n", linked.path());
  EXPECT_EQ(refused.status, ExitStatus::FileFailure);
  EXPECT_NE(refused.err.find("SPINWORD.DAT is a symbolic link"), std::string::npos) << refused.err;
  EXPECT_TRUE(std::filesystem::is_symlink(linked / "SPINWORD.DAT"));
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before + RecordBytes("NEW", "ONE"));
  // Neither folder holds a working file afterwards.
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"SPINWORD.DAT"});
  EXPECT_EQ(Names(linked.path()), std::set<std::string>{"SPINWORD.DAT"});

  // A failed import leaves no new file behind either.
  FileSizeLimit limit(150);
  EXPECT_EQ(Import("NEW\tTHREE\n", dir.path()).status, ExitStatus::FileFailure);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"SPINWORD.DAT"});
}

TEST(PuzzleText, AKilledImportsLeftoverGoesWithTheNextImportIntoAnEmptyFolder) {
  TempDir dir;
  WriteBytes(dir / ".SPINWORD.DAT.0123abcd", RecordBytes("HALF", "DONE"));
  {
    // An import under way holds the folder: a second one waits its turn, and
    // its new file is left alone.
    PuzzleFile importing;
    // Words turns Open's result into text, and "" means the open worked. Opening for Import on a
    // missing file still holds the folder.
    ASSERT_EQ(testing::Words(importing.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Import)), "");
    ToolRun run = Import("NEW\tONE\n", dir.path());
    EXPECT_EQ(run.status, ExitStatus::FileFailure);
    EXPECT_NE(run.err.find("SPINWORD.DAT is in use"), std::string::npos) << run.err;
    // While the folder is held, the second import neither makes SPINWORD.DAT nor removes the
    // leftover.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{".SPINWORD.DAT.0123abcd"});
  }
  // Once importing is closed at the end of its block, the next import removes the leftover. The
  // new file holds only the new record, none of the leftover's bytes.
  ASSERT_EQ(Import("NEW\tONE\n", dir.path()).status, ExitStatus::Done);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"SPINWORD.DAT"});
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), RecordBytes("NEW", "ONE"));
}

TEST(PuzzleText, AnImportLeavesAFileInUseOrReadOnlyAlone) {
  TempDir dir;
  const std::string before = RecordBytes("OLD", "PUZZLE");
  WriteBytes(dir / "SPINWORD.DAT", before);
  {
    PuzzleFile editor;
    // Opened for Edit, the file is held. An import then gets FileFailure, and its message is
    // compared in full.
    ASSERT_EQ(testing::Words(editor.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Edit)), "");
    ToolRun run = Import("NEW\tONE\n", dir.path());
    EXPECT_EQ(run.status, ExitStatus::FileFailure);
    EXPECT_EQ(run.err,
              "spinword: SPINWORD.DAT is in use: another SPINWORD is editing it or importing into "
              "it. Nothing was imported.\n");
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before);
  }
  // Only the file is made 0444, while its folder stays writable. The import is refused on the
  // file's own mode, before anything is replaced.
  std::filesystem::permissions(dir / "SPINWORD.DAT", std::filesystem::perms(0444));
  AsUnprivileged user;
  ToolRun run = Import("NEW\tONE\n", dir.path());
  EXPECT_EQ(run.status, ExitStatus::FileFailure);
  EXPECT_NE(run.err.find("SPINWORD.DAT is read-only: nothing can be imported into it."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before);
}

// The new file renamed into place lasts only once its folder is synced; a
// folder that cannot be is said, with what the file holds now.
TEST(PuzzleText, AnImportWhoseFolderCannotBeSyncedIsNotASuccess) {
  TempDir dir;
  const std::string before = RecordBytes("OLD", "PUZZLE");
  WriteBytes(dir / "SPINWORD.DAT", before);
  // 0666 lets the unprivileged user write the file itself, so only the folder can stand in the
  // way.
  std::filesystem::permissions(dir / "SPINWORD.DAT", std::filesystem::perms(0666));
  // Files may be made and renamed in it, but it may not be opened.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0733));
  AsUnprivileged user;
  ToolRun run = Import("NEW\tONE\n", dir.path());
  // The rename has already happened when the sync fails. So the file holds the new record, yet the
  // status is FileFailure and no success line reaches standard output.
  EXPECT_EQ(run.status, ExitStatus::FileFailure);
  EXPECT_EQ(run.err,
            "spinword: SPINWORD.DAT now holds the new puzzles, but they may not last: its folder "
            "could not be opened to store the change: permission to read it was refused\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), before + RecordBytes("NEW", "ONE"));
}

// The built program is run through the shell. Export prints to standard output, which is
// redirected into a text file. Import reads that file into a folder that has no SPINWORD.DAT.
// Paths are wrapped in single quotes for the shell, and std::system returning 0 means the command
// exited with status 0.
TEST(PuzzleText, TheCommandLineRunsBothTools) {
  TempDir dir, copy;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  const std::string text = (copy / "puzzles.txt").string();
  const std::string exportCommand = std::string(SPINWORD_BINARY) + " --export-puzzles --dir '" +
                                    dir.path().string() + "' > '" + text + "'";
  ASSERT_EQ(std::system(exportCommand.c_str()), 0);
  const std::string importCommand = std::string(SPINWORD_BINARY) + " --import-puzzles '" + text +
                                    "' --dir '" + copy.path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(importCommand.c_str()), 0);
  // The imported file must equal the starter copy byte for byte.
  EXPECT_EQ(ReadBytes(copy / "SPINWORD.DAT"), ReadBytes(dir / "SPINWORD.DAT"));
}

}  // namespace
}  // namespace spin
