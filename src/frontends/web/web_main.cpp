// The program as a web page: the puzzles and the top ten in the browser's
// IndexedDB, the starter puzzles put there on the first visit, then the same
// run of phases as in the window. The page's export and import buttons call
// the puzzle-file tools of the command line; the game as played is recorded
// in the page's memory for its "Save recording" button.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/puzzle_file.h"
#include "data/puzzle_text.h"
#include "data/starter_set.h"
#include "frontends/web/room_page.h"
#include "frontends/web/web_host.h"
#include "frontends/web/web_page.h"
#include "loop/main_loop.h"
#include "machine/picture_fit.h"
#include "machine/time_of_day.h"
#include "program/program.h"
#include "puzzle_tools/puzzle_tools.h"
#include "recording/recording.h"

namespace spin {

namespace {

// Where SPINWORD.DAT and CHAMP.DAT live: the IndexedDB folder (the page
// begins to open it before the program runs: library_spinword.js).
const std::filesystem::path kDataDir = "/spinword";
// The starter puzzles, built into the page.
const std::filesystem::path kStarterFile = std::filesystem::path("/starter") / kPuzzleFileName;
// The recording of the game as played: in the page's memory, not in the
// browser's storage; a reload starts a new one.
const std::filesystem::path kRecordingFile = "/recording/spinword-recording.txt";
Recorder* recorder = nullptr;  // while the game runs

std::optional<std::string> PageParameter(const char* name) {
  std::vector<char> buffer(64);
  int length = spin_web_param(name, buffer.data(), static_cast<int>(buffer.size()));
  if (length < 0) return std::nullopt;
  if (length >= static_cast<int>(buffer.size())) {
    buffer.resize(static_cast<size_t>(length) + 1);
    length = spin_web_param(name, buffer.data(), static_cast<int>(buffer.size()));
  }
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// The first visit: the starter puzzles become the player's SPINWORD.DAT,
// as the program's first start puts them there. An existing file, even an
// empty one, is the player's and stays.
void SeedPuzzles() {
  const auto seeded = PutStarterSet(kStarterFile, kDataDir);
  if (seeded) return;
  spin_web_message(("The starter puzzles could not be stored in this browser: " +
                    FileErrorText(seeded.error().error) + ".")
                       .c_str(),
                   1);
}

void Import(Program& program, const std::filesystem::path& file) {
  std::ostringstream out, err;
  ExitStatus status = ExitStatus::Refused;
  if (program.puzzles.IsOpen()) {
    // The game or the editor has the puzzle file open and counted; the
    // editor would write its next puzzle over the first one imported.
    err << "Puzzles are imported while no game or editor is running: at the title's "
           "questions, or once the program has ended.\n";
  } else {
    status = ImportPuzzles(file, kDataDir, out, err);
    // The game's recording takes the new puzzles in, for its replay.
    if (recorder && status == ExitStatus::Done) recorder->DataFilesChanged();
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  spin_web_imported(ExitCode(status), (out.str() + err.str()).c_str());
}

}  // namespace

}  // namespace spin

// The page's folder has no hard links, and the program makes one only to
// give a new file its name where no file has it (then removes the old
// name): the file is moved instead, unless the name is taken. Nothing runs
// between the look and the move.
extern "C" int link(const char* from, const char* to) {
  struct stat st {};
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

extern "C" EMSCRIPTEN_KEEPALIVE void spin_web_export() {
  std::ostringstream out, err;
  const int status = spin::ExitCode(spin::ExportPuzzles(spin::kDataDir, out, err));
  const std::string text = out.str();
  spin_web_exported(status, text.data(), static_cast<int>(text.size()), err.str().c_str());
}

// The size of the picture in the page's view of the given size: the
// window's fit rule, so that the page shows the picture as the window does.
extern "C" EMSCRIPTEN_KEEPALIVE int spin_web_fit_width(int areaWidth, int areaHeight) {
  return spin::FitScreen(areaWidth, areaHeight).w;
}
extern "C" EMSCRIPTEN_KEEPALIVE int spin_web_fit_height(int areaWidth, int areaHeight) {
  return spin::FitScreen(areaWidth, areaHeight).h;
}

extern "C" EMSCRIPTEN_KEEPALIVE void spin_web_recording() {
  if (spin::recorder) spin::recorder->Flush();
  std::ifstream in(spin::kRecordingFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  spin_web_recorded(text.data(), static_cast<int>(text.size()));
}

int main() {
  using namespace spin;
  // ?room=CODE: the server runs the game; the page shows it (room_page.cpp).
  if (PageParameter("room")) return RunRoomPage();
  if (spin_web_mount(kDataDir.c_str()) != 0)
    spin_web_message(
        "This browser keeps no files for this page: puzzles and the top ten last until it is "
        "closed.",
        1);
  SeedPuzzles();

  // Only for tests: ?until=PHASE stops the run where it enters PHASE, as
  // --until does.
  std::optional<Phase> until;
  if (std::optional<std::string> name = PageParameter("until")) {
    until = PhaseFromName(*name);
    if (!until) spin_web_message(("No phase is called " + *name + ".").c_str(), 1);
  }

  WebHost host(TimeOfDayNow());
  std::error_code ignored;
  std::filesystem::create_directories(kRecordingFile.parent_path(), ignored);
  std::string error;
  std::unique_ptr<Recorder> recording = Recorder::Create(host, kRecordingFile, kDataDir, &error);
  if (!recording) spin_web_message(("The game is not recorded: " + error).c_str(), 1);
  if (recording)
    recording->OnTrouble([](const std::string& sentence) {
      spin_web_message(("The recording: " + sentence + ".").c_str(), 1);
    });
  recorder = recording.get();
  Program program(recording ? static_cast<Host&>(*recording) : host, kDataDir);
  host.OnImport([&](const std::filesystem::path& file) { Import(program, file); });
  Run(program, until);
  if (recording) recording->Finish(program.machine.screen);
  host.Ended();
  // The page's buttons go on working.
  for (;;) host.WaitUntil(program.machine, kForever, false);
}
