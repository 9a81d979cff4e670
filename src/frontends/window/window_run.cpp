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

// A recording watched in the window, at the pace it was played.
int Watch(WindowHost& window, const std::filesystem::path& folder, const WindowOptions& options) {
  std::optional<ReplayStart> start =
      StartReplay(*options.replay, folder, options.replayOnCopy, std::cerr);
  if (!start) return 2;
  window.StopOnAnyKey();
  Replayer replayer(window, std::move(start->recording), true);
  Program program(replayer, start->dir);
  int status = Run(program);
  if (!replayer.Ended()) return 0;  // stopped by a key or by closing the window
  replayer.Finish(program.machine.screen);
  if (!replayer.Drift().empty()) {
    std::cerr << "spinword: the replay differs from the recording at " << replayer.Drift() << "\n";
    status = 1;
  }
  // The last screen stays until a key or the window's closing.
  window.WaitForKey(program.machine);
  return status;
}

}  // namespace

int RunWindow(const std::filesystem::path& dir, const WindowOptions& options) {
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(options, &error);
  if (!host) {
    std::cerr << error << "\n";
    return 1;
  }
  if (options.replay) return Watch(*host, dir, options);
  if (options.join) return JoinRoom(*host, *options.join);
  std::unique_ptr<Recorder> recorder;
  if (!options.record.empty()) {
    recorder = Recorder::Create(*host, options.record, dir, &error);
    if (!recorder) {
      std::cerr << "spinword: --record: " << error << "\n";
      return 2;
    }
  }
  Program program(recorder ? static_cast<Host&>(*recorder) : *host, dir);
  const int status = Run(program);
  if (recorder) recorder->Finish(program.machine.screen);
  if (!program.endMessage.empty()) {
    std::cerr << "spinword: " << program.endMessage << "\n" << program.endHelp;
    host->WaitForKey(program.machine);
  }
  return status;
}

}  // namespace spin
