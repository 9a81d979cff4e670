#include "frontends/window/window_run.h"

#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "frontends/window/join_room.h"
#include "frontends/window/window_host.h"
#include "loop/main_loop.h"
#include "program/program.h"
#include "recording/recording.h"

namespace spin {

namespace {

// How long a notice about the recording stays over the picture.
constexpr double kNoticeSeconds = 10;

// A recording watched in the window, at the pace it was played.
ExitStatus Watch(WindowHost& window, const std::filesystem::path& dir,
                 const WindowOptions& options) {
  std::optional<ReplayStart> start = StartReplay(
      *options.replay, options.replayInOwnFolder ? std::nullopt : std::optional(dir), std::cerr);
  if (!start) return ExitStatus::CannotStart;
  window.StopOnAnyKey();
  Replayer replayer(window, std::move(start->recording), true, start->dir);
  Program program(replayer, start->dir);
  ExitStatus status = Run(program);
  if (!replayer.Ended()) return ExitStatus::Done;  // stopped by a key or by closing the window
  replayer.Finish(program.machine.screen);
  if (!replayer.Drift().empty()) {
    const std::string differs = "the replay differs from the recording at " + replayer.Drift();
    std::cerr << "spinword: " << differs << "\n";
    window.ShowNotice("SPINWORD: " + differs + ". Press a key to close.", kForever);
    status = ExitStatus::Failed;
  }
  // The last screen stays until a key or the window's closing.
  window.WaitForKey(program.machine);
  return status;
}

}  // namespace

ExitStatus RunWindow(const std::filesystem::path& dir, const WindowOptions& options) {
  std::string error;
  // The recording's file first: one that takes no writing ends the program
  // before a window opens.
  RecordingFile recording;
  if (!options.record.empty() && !(recording = RecordingFile::Open(options.record, &error))) {
    std::cerr << "spinword: --record: " << error << "\n";
    return ExitStatus::CannotStart;
  }
  std::unique_ptr<WindowHost> host = WindowHost::Open(options, &error);
  if (!host) {
    recording.Discard();
    std::cerr << error << "\n";
    return ExitStatus::Failed;
  }
  if (options.replay) return Watch(*host, dir, options);
  if (options.join) return JoinRoom(*host, *options.join);
  std::unique_ptr<Recorder> recorder;
  if (recording) {
    recorder = Recorder::Create(*host, std::move(recording), dir);
    // Said at once, on standard error and over the picture; the game goes on.
    recorder->OnTrouble([&host](const std::string& sentence) {
      std::cerr << "spinword: " << sentence << "\n";
      host->ShowNotice("SPINWORD: " + sentence + ".", kNoticeSeconds);
    });
  }
  Program program(recorder ? static_cast<Host&>(*recorder) : *host, dir);
  const ExitStatus status = Run(program);
  if (recorder) recorder->Finish(program.machine.screen);
  if (!program.endMessage.empty()) {
    std::cerr << "spinword: " << program.endMessage << "\n" << program.endHelp;
    host->WaitForKey(program.machine);
  }
  return status;
}

}  // namespace spin
