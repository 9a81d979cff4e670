// The puzzle file as the editor uses it, on any bytes at all: the input is a
// SPINWORD.DAT after three bytes and a text that choose a change the editor
// makes.
// After the change the file must hold exactly what the deletion, the add or
// the EDIT screen's write means it to hold, and an export imported into an
// empty folder must give back the file's records byte for byte.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "data/puzzle_file.h"
#include "data/puzzle_text.h"
#include "puzzle_tools/puzzle_tools.h"

namespace {

namespace fs = std::filesystem;
using spin::PuzzleFile;
using spin::PuzzleFileUse;
using spin::PuzzleRecord;

// A folder of its own for one input, in memory where the machine has it;
// removed with the object (an input that breaks a check leaves it behind).
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern =
        (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        "spinword-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

std::string Bytes(const PuzzleRecord& r) {
  return std::string(r.Category()) + std::string(r.Puzzle());
}

// Record n of `file` as the reader gives it: past the end, blanks.
std::string RecordOf(const std::string& file, int32_t n) {
  std::string record = file.size() > size_t(n - 1) * 60 ? file.substr(size_t(n - 1) * 60, 60) : "";
  record.resize(60, ' ');
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Three bytes choose the change, the record and the length of the typed
  // text that follows them; the rest is the file.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto take = [&](size_t n) {
    const std::string_view part = input.substr(0, std::min(n, input.size()));
    input.remove_prefix(part.size());
    return std::string(part);
  };
  const std::string head = take(3) + std::string(3, '\0');
  const int change = static_cast<uint8_t>(head[0]) % 4;
  const int32_t chosen = static_cast<uint8_t>(head[1]) + 1;
  const std::string typed = take(static_cast<uint8_t>(head[2]) % 61);
  const std::string bytes(input);

  const WorkFolder work;
  const fs::path dir = work / "dir", empty = work / "empty";
  fs::create_directories(dir);
  fs::create_directories(empty);
  Write(dir / "SPINWORD.DAT", bytes);

  PuzzleFile file;
  Require(file.Open(dir / "SPINWORD.DAT", PuzzleFileUse::Edit).has_value(),
          "the editor opens the file");
  const int32_t count = file.CountPuzzles();
  Require(count == spin::CountForLength(bytes.size()), "the count follows the length");
  for (int32_t n = 1; n <= count + 1; ++n)
    Require(Bytes(file.ReadPuzzle(n)) == RecordOf(bytes, n), "records read as stored");
  for (int32_t n = 1; n <= count; ++n) {
    const int32_t found = file.FirstWithPuzzle(file.ReadPuzzle(n).puzzle, count);
    Require(found >= 1 && found <= n, "the search finds the first equal puzzle");
  }

  // The change, and what it must leave.
  std::string expected = bytes;
  const PuzzleRecord record =
      PuzzleRecord::FromTexts(std::string_view(typed).substr(0, 20),
                              std::string_view(typed).substr(std::min<size_t>(20, typed.size())));
  const auto put = [&](int32_t n, const std::string& r) {
    if (expected.size() < size_t(n) * 60) expected.resize(size_t(n) * 60, '\0');
    expected.replace(size_t(n - 1) * 60, 60, r);
  };
  const int32_t n = count == 0 ? 1 : (chosen - 1) % count + 1;
  if (change == 1 && count < spin::kMaxPuzzles) {  // add
    Require(file.WritePuzzle(count + 1, record).has_value(), "an add is written");
    put(count + 1, Bytes(record));
  } else if (change == 2 && count > 0) {  // the EDIT screen's write
    Require(file.WritePuzzle(n, record).has_value(), "an edit is written");
    put(n, Bytes(record));
  } else if (change == 3 && count > 0) {  // deletion
    Require(file.RemoveRecord(n, count).has_value(), "a deletion is made");
    put(n, RecordOf(bytes, count));
    expected.resize(size_t(count - 1) * 60);
  }
  Require(!file.TakeReadError(), "no read fails");
  file.Close();
  const std::string after = Read(dir / "SPINWORD.DAT");
  Require(after == expected, "the file holds what the change meant");

  // Export, then import into an empty folder: the same records.
  std::ostringstream text, out, err;
  Require(spin::ExportPuzzles(dir, text, err) == spin::ExitStatus::Done, "every file exports");
  Write(work / "puzzles.txt", text.str());
  Require(spin::ImportPuzzles(work / "puzzles.txt", empty, out, err) == spin::ExitStatus::Done,
          "every export imports");
  const int32_t records = static_cast<int32_t>(spin::CountForLength(after.size()));
  std::string whole;
  for (int32_t r = 1; r <= records; ++r) whole += RecordOf(after, r);
  Require(
      records == 0 ? !fs::exists(empty / "SPINWORD.DAT") : Read(empty / "SPINWORD.DAT") == whole,
      "export and import give the records back byte for byte");
  return 0;
}
