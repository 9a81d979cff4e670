// The puzzle file byte for byte: counting, reading past the end, appending,
// deleting, and what happens when the file system refuses.
#include "data/puzzle_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "data/champions.h"
#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "data/starter_set.h"
#include "file_faults.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::AsUnprivileged;
using testing::FileSizeLimit;
using testing::MakeSocket;
using testing::ReadBytes;
using testing::RecordBytes;
using testing::TempDir;
using testing::Words;
using testing::WriteBytes;

// The records "CAT n" / "PUZZLE n" for n = 1 to count.
std::string NumberedRecords(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n)
    bytes += RecordBytes("CAT " + std::to_string(n), "PUZZLE " + std::to_string(n));
  return bytes;
}

// A file of `length` bytes of zeros, made without writing them.
void SparseFile(const std::filesystem::path& file, uintmax_t length) {
  WriteBytes(file, "");
  std::filesystem::resize_file(file, length);
}

TEST(PuzzleFile, CountRoundsTheLengthHalfToEven) {
  const struct {
    size_t bytes;
    int count;
  } cases[] = {{0, 0},  {29, 0}, {30, 0},  {31, 1},  {61, 1},
               {89, 1}, {90, 2}, {150, 2}, {151, 3}, {600, 10}};
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", std::string(c.bytes, 'x'));
    PuzzleFile file;
    ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
    EXPECT_EQ(file.CountPuzzles(), c.count) << c.bytes << " bytes";
  }
}

TEST(PuzzleFile, OpenCreatesAMissingFileEmpty) {
  TempDir dir;
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  EXPECT_EQ(file.CountPuzzles(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "SPINWORD.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 0u);
}

TEST(PuzzleFile, ReadsRecordsAsStoredAndBlanksPastTheEnd) {
  TempDir dir;
  // A lower-case letter and a non-ASCII byte stay as they are.
  WriteBytes(dir / "SPINWORD.DAT", RecordBytes("Food", "CR\x8ApE SUZETTE") + "Z");
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  PuzzleRecord first = file.ReadPuzzle(1);
  EXPECT_EQ(first.Category(), "Food                ");
  EXPECT_EQ(first.Puzzle(), std::string("CR\x8ApE SUZETTE") + std::string(27, ' '));
  // Record 2 has one byte in the file; the rest reads as blanks.
  PuzzleRecord second = file.ReadPuzzle(2);
  EXPECT_EQ(second.Category(), "Z" + std::string(19, ' '));
  EXPECT_EQ(second.Puzzle(), std::string(40, ' '));
  EXPECT_EQ(file.ReadPuzzle(3), PuzzleRecord::FromTexts("", ""));
  EXPECT_EQ(Words(file.TakeReadError()), "");
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 61u);
}

TEST(PuzzleFile, FieldsAreFilledWithBlanksOrCut) {
  const struct {
    std::string category, puzzle, bytes;
  } cases[] = {
      {"ANIMALS", "ZEBRA", RecordBytes("ANIMALS", "ZEBRA")},
      {std::string(20, 'C'), std::string(40, 'P'), std::string(20, 'C') + std::string(40, 'P')},
      {std::string(25, 'C'), std::string(45, 'P'), std::string(20, 'C') + std::string(40, 'P')},
      {"", "", std::string(60, ' ')},
      {"lower", "case", RecordBytes("lower", "case")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    PuzzleFile file;
    ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
    ASSERT_EQ(Words(file.WritePuzzle(1, PuzzleRecord::FromTexts(c.category, c.puzzle))), "");
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), c.bytes) << c.category << " / " << c.puzzle;
  }
}

TEST(PuzzleFile, AppendingToA61ByteFileOverwritesTheStrayByte) {
  TempDir dir;
  const std::string first = RecordBytes("ONE", "FIRST");
  WriteBytes(dir / "SPINWORD.DAT", first + "!");
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  const int16_t count = file.CountPuzzles();
  ASSERT_EQ(count, 1);
  ASSERT_EQ(Words(file.WritePuzzle(count + 1, PuzzleRecord::FromTexts("TWO", "SECOND"))), "");
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), first + RecordBytes("TWO", "SECOND"));
  EXPECT_EQ(file.CountPuzzles(), 2);
}

TEST(PuzzleFile, DeletionMovesTheLastRecordIntoTheGap) {
  const std::string ten = NumberedRecords(10);
  auto record = [&](int n) { return ten.substr((n - 1) * 60, 60); };
  const struct {
    int records, deleted;
    std::string after;
  } cases[] = {
      // Record 3 of 10: old 10 takes slot 3; 540 bytes.
      {10, 3, record(1) + record(2) + record(10) + ten.substr(180, 360)},
      // The last record is written onto itself, then cut off.
      {10, 10, ten.substr(0, 540)},
      // The only record: an empty file that still exists.
      {1, 1, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", ten.substr(0, c.records * 60));
    PuzzleFile file;
    ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
    ASSERT_EQ(Words(file.RemoveRecord(c.deleted, file.CountPuzzles())), "");
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), c.after) << c.deleted << " of " << c.records;
    EXPECT_EQ(file.CountPuzzles(), c.records - 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "SPINWORD.DAT"));
  }
}

TEST(PuzzleFile, TruncateCutsATrailingPartialRecord) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", NumberedRecords(3) + "xyz");
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  ASSERT_EQ(Words(file.TruncatePuzzleFile(2)), "");
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), NumberedRecords(2));
  ASSERT_EQ(Words(file.TruncatePuzzleFile(0)), "");
  EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), 0u);
}

TEST(PuzzleFile, FindsTheFirstEqualPuzzleAcrossReadBlocks) {
  TempDir dir;
  std::string bytes = NumberedRecords(3000);
  // Record 2900 repeats record 1500's puzzle under another category.
  bytes.replace(2899 * 60, 60, RecordBytes("OTHER", "PUZZLE 1500"));
  WriteBytes(dir / "SPINWORD.DAT", bytes);
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE 1"), 3000), 1);
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE 1024"), 3000), 1024);
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE 1025"), 3000), 1025);
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE 1500"), 3000), 1500);
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE 3000"), 3000), 3000);
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE 3000"), 2999), 0);  // only the first 2999
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("puzzle 7"), 3000), 0);     // case counts
  EXPECT_EQ(file.FirstWithPuzzle(MakePuzzleField("PUZZLE"), 3000), 0);       // whole texts only
}

TEST(PuzzleFileLimit, MoreThan32767RecordsAreRefusedNotMisread) {
  const uintmax_t full = uintmax_t{32767} * 60;
  const struct {
    uintmax_t length;
    bool opens;
  } cases[] = {
      {full, true}, {full + 29, true}, {full + 30, false}, {full + 60, false}, {full * 2, false}};
  for (const auto& c : cases) {
    TempDir dir;
    SparseFile(dir / "SPINWORD.DAT", c.length);
    PuzzleFile file;
    const std::string error = Words(file.Open(dir / "SPINWORD.DAT"));
    if (c.opens) {
      EXPECT_EQ(error, "") << c.length;
      EXPECT_EQ(file.CountPuzzles(), 32767);
    } else {
      EXPECT_NE(error.find("more than the 32767 SPINWORD can use"), std::string::npos)
          << c.length << ": " << error;
      EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "SPINWORD.DAT"), c.length);
  }
}

TEST(PuzzleFileFaults, AFolderInPlaceOfTheFileIsReported) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SPINWORD.DAT");
  PuzzleFile file;
  EXPECT_EQ(Words(file.Open(dir / "SPINWORD.DAT")),
            "SPINWORD.DAT could not be opened: SPINWORD.DAT is a folder, not a file");
  EXPECT_FALSE(file.IsOpen());
}

TEST(PuzzleFileFaults, AnUnwritableFolderWithoutTheFileIsReported) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
  AsUnprivileged user;
  PuzzleFile file;
  EXPECT_EQ(Words(file.Open(dir / "SPINWORD.DAT")),
            "SPINWORD.DAT could not be opened: the folder may not be written to");
  EXPECT_FALSE(std::filesystem::exists(dir / "SPINWORD.DAT"));
}

TEST(PuzzleFileFaults, AReadOnlyFileIsReadButNeverWritten) {
  TempDir dir;
  const std::string bytes = NumberedRecords(3);
  WriteBytes(dir / "SPINWORD.DAT", bytes);
  std::filesystem::permissions(dir / "SPINWORD.DAT", std::filesystem::perms(0444));
  AsUnprivileged user;
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  EXPECT_TRUE(file.IsReadOnly());
  EXPECT_EQ(file.CountPuzzles(), 3);
  EXPECT_EQ(file.ReadPuzzle(2).Puzzle().substr(0, 8), "PUZZLE 2");
  EXPECT_EQ(Words(file.WritePuzzle(4, PuzzleRecord::FromTexts("NEW", "ONE"))),
            "the puzzle file is read-only");
  EXPECT_EQ(Words(file.RemoveRecord(1, 3)), "the puzzle file is read-only");
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), bytes);
}

TEST(PuzzleFileFaults, AWriteStoppedByAFullDiskLeavesTheFileAsItWas) {
  TempDir dir;
  // A stray byte after the record: it is overwritten by the append and must
  // come back when the append fails.
  const std::string bytes = NumberedRecords(1) + "!";
  WriteBytes(dir / "SPINWORD.DAT", bytes);
  PuzzleFile file;
  ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT")), "");
  {
    FileSizeLimit limit(90);  // room for half of record 2
    EXPECT_EQ(Words(file.WritePuzzle(2, PuzzleRecord::FromTexts("TWO", "SECOND"))),
              "the file has reached the largest size allowed");
    const PuzzleRecord many[] = {PuzzleRecord::FromTexts("A", "B"),
                                 PuzzleRecord::FromTexts("C", "D")};
    EXPECT_NE(Words(file.AppendPuzzles(1, many)), "");
  }
  EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), bytes);
  EXPECT_EQ(file.CountPuzzles(), 1);
}

// What keeps the game or the editor from the file, named as it is.
TEST(PuzzleFileFaults, OpenNamesWhatKeepsItFromTheFile) {
  for (const auto& c : testing::PuzzleFilesInTheWay()) {
    for (PuzzleFileUse use : {PuzzleFileUse::Play, PuzzleFileUse::Edit}) {
      TempDir dir;
      c.make(dir.path());
      AsUnprivileged user;
      PuzzleFile file;
      EXPECT_EQ(Words(file.Open(dir / "SPINWORD.DAT", use)), c.words) << c.name;
      EXPECT_FALSE(file.IsOpen());
    }
  }
}

TEST(PuzzleFileFaults, AFileThatCannotBeReachedIsToldFromAMissingOne) {
  TempDir dir;
  EXPECT_EQ(Words(UnreachableFile(dir / "SPINWORD.DAT")), "");
  // A link, leading nowhere or round a loop, is no file the game opens.
  std::filesystem::create_symlink("elsewhere", dir / "SPINWORD.DAT");
  EXPECT_EQ(Words(UnreachableFile(dir / "SPINWORD.DAT")),
            "SPINWORD.DAT is a symbolic link, and SPINWORD does not follow links to its data "
            "files: put the file itself there");
  std::filesystem::remove(dir / "SPINWORD.DAT");
  std::filesystem::create_symlink("SPINWORD.DAT", dir / "SPINWORD.DAT");
  EXPECT_EQ(Words(UnreachableFile(dir / "SPINWORD.DAT")),
            "SPINWORD.DAT is a symbolic link, and SPINWORD does not follow links to its data "
            "files: put the file itself there");
  // Folders on its path that lead round a loop.
  std::filesystem::create_symlink("b", dir / "a");
  std::filesystem::create_symlink("a", dir / "b");
  EXPECT_EQ(Words(UnreachableFile(dir / "a" / "SPINWORD.DAT")),
            "SPINWORD.DAT cannot be reached: its name leads round a loop of symbolic links");
  TempDir closed;
  WriteBytes(closed / "SPINWORD.DAT", "");
  std::filesystem::permissions(closed.path(), std::filesystem::perms(0600));
  AsUnprivileged user;
  EXPECT_EQ(Words(UnreachableFile(closed / "SPINWORD.DAT")),
            "SPINWORD.DAT cannot be reached: a folder on its path may not be entered");
}

// The same error says something else for each thing done, and names the
// file it was done to only where the failure is what the file is.
TEST(PuzzleFileFaults, ReasonsAreInPlainWordsForWhatWasDone) {
  const struct {
    FileError failure;
    const char* words;
  } cases[] = {
      {{FileAction::Write, "", ENOSPC}, "the disk is full"},
      {{FileAction::Write, "", EBUSY}, "it is in use by another program"},
      {{FileAction::Write, "", EROFS}, "the disk is read-only"},
      {{FileAction::Write, "", EACCES}, "permission to write there was refused"},
      {{FileAction::Read, "", EACCES}, "permission to read it was refused"},
      {{FileAction::Create, "", EACCES}, "the folder may not be written to"},
      {{FileAction::Reach, "", EACCES}, "a folder on its path may not be entered"},
      {{FileAction::Run, "", EACCES}, "permission to run it was refused"},
      {{FileAction::Read, "", ENOENT}, "there is no such file"},
      {{FileAction::Run, "", ENOENT}, "there is no such file"},
      {{FileAction::Write, "", ENOENT}, "the folder does not exist"},
      {{FileAction::Write, "CHAMP.DAT", EISDIR}, "CHAMP.DAT is a folder, not a file"},
      {{FileAction::Read, "", EISDIR}, "it is a folder"},
      // What no error number says: the file as the sentence around names it.
      {{.problem = FileProblem::TooLarge, .size = 286},
       "it is larger than the 286 bytes the game takes"},
      {{.file = "CHAMP.DAT", .problem = FileProblem::KeptReplacing},
       "other programs kept replacing CHAMP.DAT"},
      // A file the program cannot go on without: a sentence of its own,
      // which says it could not be opened unless it says what is in the way.
      {{.file = "SPINWORD.DAT", .problem = FileProblem::KeptReplacing, .opening = true},
       "SPINWORD.DAT could not be opened: other programs kept replacing it"},
      {{.action = FileAction::Create, .file = "SPINWORD.DAT", .error = EACCES, .opening = true},
       "SPINWORD.DAT could not be opened: the folder may not be written to"},
      {{.file = "SPINWORD.DAT", .problem = FileProblem::InUse, .opening = true},
       "SPINWORD.DAT is in use: another SPINWORD is editing it or importing into it"},
      {{.file = "SPINWORD.DAT",
        .problem = FileProblem::TooManyPuzzles,
        .size = 32768,
        .opening = true},
       "SPINWORD.DAT holds 32768 puzzles, more than the 32767 SPINWORD can use"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileErrorText(c.failure), c.words) << c.failure.error << " " << c.failure.file;
  // Standing alone on a screen: a capital and a stop.
  EXPECT_EQ(FileErrorSentence({.error = ENOSPC}), "The disk is full.");
}

// Each descriptor is closed once, by whoever holds it last.
TEST(FileDescriptorTest, ClosesOnceByItsLastOwner) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", "");
  const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
  int raw = -1;
  {
    FileDescriptor first = FileDescriptor::Open(dir / "SPINWORD.DAT", O_RDONLY);
    ASSERT_TRUE(first);
    raw = first.get();
    FileDescriptor second = std::move(first);
    EXPECT_FALSE(first);
    first.Reset();  // an empty one closes nothing
    EXPECT_TRUE(isOpen(raw));
    second = FileDescriptor::Open(dir / "missing" / "SPINWORD.DAT", O_RDONLY);
    EXPECT_EQ(errno, ENOENT);  // the failed open's error, not the close's
    EXPECT_FALSE(isOpen(raw));
  }
  EXPECT_FALSE(FileDescriptor::Open(dir / "missing", O_RDONLY));
  EXPECT_EQ(FileDescriptor().Close(), 0);
}

// --- One writer at a time ---

TEST(PuzzleFileLock, TheEditorKeepsOtherWritersOutButNotTheGame) {
  TempDir dir;
  WriteBytes(dir / "SPINWORD.DAT", NumberedRecords(3));
  const std::string inUse =
      "SPINWORD.DAT is in use: another SPINWORD is editing it or importing into it";
  PuzzleFile editor;
  ASSERT_EQ(Words(editor.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Edit)), "");
  for (PuzzleFileUse writer : {PuzzleFileUse::Edit, PuzzleFileUse::Import}) {
    PuzzleFile second;
    EXPECT_EQ(Words(second.Open(dir / "SPINWORD.DAT", writer)), inUse);
    EXPECT_FALSE(second.IsOpen());
  }
  // Readers take no lock: a game or an export starts while the editor runs.
  for (PuzzleFileUse reader : {PuzzleFileUse::Play, PuzzleFileUse::Export}) {
    PuzzleFile game;
    ASSERT_EQ(Words(game.Open(dir / "SPINWORD.DAT", reader)), "");
    EXPECT_EQ(game.CountPuzzles(), 3);
  }
  editor.Close();  // leaving the editor gives the lock up
  PuzzleFile next;
  EXPECT_EQ(Words(next.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Edit)), "");
}

// A program that ignores the lock may still replace the file or change its
// length under the editor; the editor's next change then says so and writes
// nothing.
TEST(PuzzleFileLock, ChangesMadeElsewhereAreNotWrittenOver) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> change;
    std::string reason;
  } cases[] = {
      {"replaced",
       [](const TempDir& d) {
         WriteBytes(d / "restored", NumberedRecords(5));
         std::filesystem::rename(d / "restored", d / "SPINWORD.DAT");
       },
       "another program replaced SPINWORD.DAT under the editor"},
      {"removed", [](const TempDir& d) { std::filesystem::remove(d / "SPINWORD.DAT"); },
       "another program removed SPINWORD.DAT under the editor"},
      {"lengthened",
       [](const TempDir& d) {
         std::ofstream(d / "SPINWORD.DAT", std::ios::binary | std::ios::app)
             << RecordBytes("NEW", "ONE");
       },
       "another program changed the length of SPINWORD.DAT under the editor"},
      {"shortened", [](const TempDir& d) { std::filesystem::resize_file(d / "SPINWORD.DAT", 120); },
       "another program changed the length of SPINWORD.DAT under the editor"},
      // A backup of the same length copied back as cp does: the same file,
      // the same length, other bytes. Past the clock's tick, so that the
      // file's times can show it.
      {"restored in place",
       [](const TempDir& d) {
         WriteBytes(d / "backup", NumberedRecords(3));
         std::this_thread::sleep_for(std::chrono::milliseconds(30));
         std::filesystem::copy_file(d / "backup", d / "SPINWORD.DAT",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "another program wrote into SPINWORD.DAT under the editor"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "SPINWORD.DAT", NumberedRecords(3));
    PuzzleFile file;
    ASSERT_EQ(Words(file.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Edit)), "");
    // The editor's own changes are no outside change.
    ASSERT_EQ(Words(file.WritePuzzle(4, PuzzleRecord::FromTexts("CAT 4", "PUZZLE 4"))), "");
    ASSERT_EQ(Words(file.RemoveRecord(1, 4)), "");
    const std::string before = ReadBytes(dir / "SPINWORD.DAT");
    c.change(dir);
    const std::string changed = ReadBytes(dir / "SPINWORD.DAT");
    EXPECT_EQ(Words(file.WritePuzzle(2, PuzzleRecord::FromTexts("X", "Y"))), c.reason) << c.name;
    EXPECT_TRUE(file.WritePuzzle(2, PuzzleRecord::FromTexts("X", "Y")).error().ChangedElsewhere())
        << c.name;
    EXPECT_EQ(Words(file.RemoveRecord(1, 3)), c.reason) << c.name;
    EXPECT_EQ(Words(file.TruncatePuzzleFile(0)), c.reason) << c.name;
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), changed) << c.name;
    EXPECT_NE(changed, before) << c.name;
  }
}

// The starter set goes where nothing is called SPINWORD.DAT, whole, and
// says when it could not be put there or made lasting.
TEST(StarterSetPut, OnlyIntoAFolderWithoutThePuzzleFile) {
  TempDir source;
  const std::string starter = NumberedRecords(3);
  WriteBytes(source / "SPINWORD.DAT", starter);
  using Step = StarterSetFailure::Step;
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> make;
    bool put;  // the starter set is put in place
    std::optional<Step> failedAt;
    std::string words;
    std::string after;  // what SPINWORD.DAT holds after
  } cases[] = {
      {"an empty folder", [](const auto&) {}, true, {}, "", starter},
      {"an empty puzzle file, the player's",
       [](const auto& d) { WriteBytes(d / "SPINWORD.DAT", ""); },
       false,
       {},
       "",
       ""},
      {"a link that leads nowhere",
       [](const auto& d) { std::filesystem::create_symlink("gone", d / "SPINWORD.DAT"); },
       false,
       {},
       "",
       ""},
      // Files may be made and renamed in it, but it may not be opened.
      {"a folder that cannot be synced",
       [](const auto& d) { std::filesystem::permissions(d, std::filesystem::perms(0733)); }, false,
       Step::WritingFile,
       "SPINWORD.DAT now holds the new puzzles, but they may not last: its folder could not be "
       "opened to store the change: permission to read it was refused",
       starter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    c.make(dir.path());
    AsUnprivileged user;
    const auto put = PutStarterSet(source / "SPINWORD.DAT", dir.path());
    if (put) {
      EXPECT_FALSE(c.failedAt);
      EXPECT_EQ(*put, c.put);
    } else {
      ASSERT_TRUE(c.failedAt) << FileErrorText(put.error().error);
      EXPECT_EQ(put.error().step, *c.failedAt);
      EXPECT_EQ(FileErrorText(put.error().error), c.words);
    }
    EXPECT_EQ(ReadBytes(dir / "SPINWORD.DAT"), c.after);
  }
  TempDir dir;
  const auto missing = PutStarterSet(source / "NONE.DAT", dir.path());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().step, Step::OpeningStarter);
  EXPECT_FALSE(std::filesystem::exists(dir / "SPINWORD.DAT"));
}

TEST(Champions, DefaultsAreElevenRecordsOf26Bytes) {
  TempDir dir;
  ASSERT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), "");
  std::string expected;
  for (int n = 1; n <= 11; ++n) {
    std::string name = "PLAYER " + std::to_string(n);
    name.resize(20, ' ');
    expected += name + "     0";
  }
  EXPECT_EQ(ReadBytes(dir / "CHAMP.DAT"), expected);
  EXPECT_EQ(expected.size(), 286u);

  // Records beyond 11 are left alone; records 1 to 11 are written over.
  const std::string extra(26, 'X');
  WriteBytes(dir / "CHAMP.DAT", std::string(286, 'Q') + extra);
  ASSERT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), "");
  EXPECT_EQ(ReadBytes(dir / "CHAMP.DAT"), expected + extra);
}

TEST(Champions, OddThingsInPlaceOfTheFileAreNamed) {
  TempDir dir;
  std::filesystem::create_symlink(dir / "gone" / "CHAMP.DAT", dir / "CHAMP.DAT");
  EXPECT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")),
            "CHAMP.DAT is a symbolic link, and SPINWORD does not follow links to its data files: "
            "put the file itself there");
  std::filesystem::remove(dir / "CHAMP.DAT");
  MakeSocket(dir / "CHAMP.DAT");
  EXPECT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), "CHAMP.DAT is a socket, not a file");
}

// A link in the list's place (another user's, in a folder others may write)
// would have a game's end write another file as the top ten: it is refused,
// and the file it leads to stays as it was.
TEST(Champions, ALinkInPlaceOfTheListIsNotFollowed) {
  TempDir dir;
  WriteBytes(dir / "notes.txt", "my notes\n");
  std::filesystem::create_symlink(dir / "notes.txt", dir / "CHAMP.DAT");
  const std::string refused =
      "CHAMP.DAT is a symbolic link, and SPINWORD does not follow links to its data files: put the "
      "file itself there";
  const EnteredChampion entered =
      EnterChampion(dir / "CHAMP.DAT", ChampionRecord::FromTexts("ANN", " 5000"));
  EXPECT_EQ(Words(entered.notKept), refused);
  EXPECT_EQ(std::string(entered.list[0].name.data(), 3), "ANN");  // shown as it would stand
  EXPECT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), refused);
  EXPECT_EQ(ReadBytes(dir / "notes.txt"), "my notes\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "CHAMP.DAT"));
}

TEST(Champions, ARefusedOpenNamesWhatWasRefused) {
  const struct {
    const char* what;
    std::optional<std::filesystem::perms> file;  // nothing: no CHAMP.DAT
    std::string reason;
  } cases[] = {
      {"missing in a folder that cannot be written", std::nullopt,
       "CHAMP.DAT does not exist and cannot be made: the folder may not be written to"},
      {"write-only", std::filesystem::perms(0222),
       "CHAMP.DAT cannot be read: permission to read it was refused"},
      {"read-only", std::filesystem::perms(0444),
       "CHAMP.DAT cannot be written: permission to write there was refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.file) {
      WriteBytes(dir / "CHAMP.DAT", "");
      std::filesystem::permissions(dir / "CHAMP.DAT", *c.file);
    }
    // A folder no one may write to.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
    AsUnprivileged user;
    EXPECT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), c.reason);
    EXPECT_EQ(
        Words(EnterChampion(dir / "CHAMP.DAT", ChampionRecord::FromTexts("ANN", "  5000")).notKept),
        c.reason);
  }
}

TEST(Champions, AFailedResetLeavesTheOldListOrNoFile) {
  TempDir dir;
  const std::string old(100, 'Q');
  WriteBytes(dir / "CHAMP.DAT", old);
  {
    FileSizeLimit limit(150);
    EXPECT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")),
              "the file has reached the largest size allowed");
  }
  EXPECT_EQ(ReadBytes(dir / "CHAMP.DAT"), old);

  TempDir fresh;
  {
    FileSizeLimit limit(150);
    EXPECT_NE(Words(WriteDefaultChampions(fresh / "CHAMP.DAT")), "");
  }
  EXPECT_FALSE(std::filesystem::exists(fresh / "CHAMP.DAT"));

  std::filesystem::create_directory(fresh / "CHAMP.DAT");
  EXPECT_EQ(Words(WriteDefaultChampions(fresh / "CHAMP.DAT")), "CHAMP.DAT is a folder, not a file");
}

// Writers of the top ten race with the time between each one's read and its
// write stretched, so that without the lock the second would read the list
// before the first has written it.
class ChampionRace {
 public:
  ChampionRace() { ::setenv("SPINWORD_TEST_CHAMP_HOLD", "0.3", 1); }
  ~ChampionRace() { ::unsetenv("SPINWORD_TEST_CHAMP_HOLD"); }
  ChampionRace(const ChampionRace&) = delete;
  ChampionRace& operator=(const ChampionRace&) = delete;

  // Runs `first`, and `second` once the first holds the file.
  static void Run(const std::function<void()>& first, const std::function<void()>& second) {
    std::thread one(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread two(second);
    one.join();
    two.join();
  }
};

std::vector<std::string> NamesIn(const std::string& bytes) {
  std::vector<std::string> names;
  for (size_t at = 0; at + kChampionRecordSize <= bytes.size(); at += kChampionRecordSize) {
    std::string name = bytes.substr(at, kChampionNameWidth);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ChampionsLock, TwoGamesEndingTogetherBothEnterTheirWinners) {
  TempDir dir;
  ASSERT_EQ(Words(WriteDefaultChampions(dir / "CHAMP.DAT")), "");
  ChampionRace race;
  std::string errorOne, errorTwo;
  ChampionRace::Run(
      [&] {
        errorOne = Words(
            EnterChampion(dir / "CHAMP.DAT", ChampionRecord::FromTexts("ANN", " 5000")).notKept);
      },
      [&] {
        errorTwo = Words(
            EnterChampion(dir / "CHAMP.DAT", ChampionRecord::FromTexts("BOB", " 7000")).notKept);
      });
  EXPECT_EQ(errorOne, "");
  EXPECT_EQ(errorTwo, "");
  const std::vector<std::string> names = NamesIn(ReadBytes(dir / "CHAMP.DAT"));
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], "BOB");
  EXPECT_EQ(names[1], "ANN");
}

// Whichever starts first, once the reset has said it is done no entry of the
// old list comes back.
TEST(ChampionsLock, AResetIsNeverUndoneByAGameEndingMeanwhile) {
  for (bool resetFirst : {false, true}) {
    SCOPED_TRACE(resetFirst ? "reset first" : "game end first");
    TempDir dir;
    const std::filesystem::path champ = dir / "CHAMP.DAT";
    std::string old;
    for (int n = 1; n <= 11; ++n)
      old += std::string(FillText("OLD " + std::to_string(n), kChampionNameWidth)) + "  9000";
    WriteBytes(champ, old);
    ChampionRace race;
    std::string resetError = "not run", gameError;
    std::vector<std::string> afterReset;
    auto reset = [&] {
      resetError = Words(WriteDefaultChampions(champ));
      afterReset = NamesIn(ReadBytes(champ));
    };
    auto gameEnd = [&] {
      gameError = Words(EnterChampion(champ, ChampionRecord::FromTexts("ANN", " 5000")).notKept);
    };
    if (resetFirst)
      ChampionRace::Run(reset, gameEnd);
    else
      ChampionRace::Run(gameEnd, reset);
    EXPECT_EQ(resetError, "");
    EXPECT_EQ(gameError, "");
    EXPECT_FALSE(Holds(afterReset, "OLD 1"));
    const std::vector<std::string> names = NamesIn(ReadBytes(champ));
    for (int n = 1; n <= 11; ++n) EXPECT_FALSE(Holds(names, "OLD " + std::to_string(n))) << n;
    // After the reset the winner is in the fresh list; before it, gone with
    // the old one.
    EXPECT_EQ(Holds(names, "ANN"), resetFirst);
  }
}

}  // namespace
}  // namespace spin
