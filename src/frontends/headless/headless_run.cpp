// A headless run: the key script, the virtual clock, the snapshots and the
// dumps written when it ends.
#include "frontends/headless/headless_run.h"

#include <iostream>
#include <memory>
#include <set>
#include <span>
#include <variant>

#include "data/data_files.h"
#include "frontends/headless/dumps.h"
#include "frontends/headless/headless_host.h"
#include "frontends/headless/state_dump.h"
#include "loop/main_loop.h"
#include "program/program.h"
#include "recording/recording.h"

namespace spin {

namespace {

ExitStatus RunScriptOrRecording(const HeadlessRun& o, const std::filesystem::path& dir,
                                std::span<const GuardedFolder> guarded,
                                std::optional<Recording> recording);

// A recording played back on the virtual clock, in a private folder of its
// own unless a --dir was given.
ExitStatus RunReplay(const HeadlessRun& o, const std::filesystem::path& dir) {
  std::optional<ReplayStart> start =
      StartReplay(*o.replay, o.replayInOwnFolder ? std::nullopt : std::optional(dir), std::cerr);
  if (!start) return ExitStatus::CannotStart;
  return RunScriptOrRecording(o, start->dir, start->guarded, std::move(start->recording));
}

}  // namespace

ExitStatus RunHeadless(const HeadlessRun& o, const std::filesystem::path& dir) {
  if (o.replay) return RunReplay(o, dir);
  const GuardedFolder guarded[] = {{dir}};
  return RunScriptOrRecording(o, dir, guarded, std::nullopt);
}

namespace {

// How a replay ended: the program's status, unless the replay left the
// recording (1, and where, on standard error).
ExitStatus EndOfReplay(const HeadlessRun& o, double guard, Program& program, Replayer& replayer,
                       ExitStatus status) {
  if (status == ExitStatus::TooLong) {
    // The guard on virtual time; a day is the most any run may be.
    if (guard >= kMaxScriptSeconds)
      std::cerr << "spinword: the recording is longer than a run may be (86400 seconds, a "
                   "day); the replay stops there\n";
    return status;
  }
  // Stopped where --until asked: the recording goes on, as it should.
  if (o.until && program.phase == *o.until) return status;
  replayer.Finish(program.machine.screen);
  if (replayer.Drift().empty()) return status;
  std::cerr << "spinword: the replay differs from the recording at " << replayer.Drift() << "\n";
  return ExitStatus::Failed;
}

ExitStatus RunScriptOrRecording(const HeadlessRun& o, const std::filesystem::path& dir,
                                std::span<const GuardedFolder> guarded,
                                std::optional<Recording> recording) {
  auto parsed = ParseKeyScript(recording ? std::string_view() : std::string_view(o.script));
  if (auto* e = std::get_if<ScriptError>(&parsed)) {
    std::cerr << "spinword: key script line " << e->line << ", token " << e->token << ": "
              << e->message << "\n";
    return ExitStatus::CannotStart;
  }
  KeyScript& script = std::get<KeyScript>(parsed);
  if (script.recordingLine) {
    std::cerr << "spinword: key script line " << script.recordingLine
              << ": this is a recording; play it back with --replay\n";
    return ExitStatus::CannotStart;
  }
  const std::filesystem::path& outDir = o.out;
  // Every file the run will write is checked before it starts. No dump may
  // take the place of a data file: it would go round the editor's lock.
  bool outChecked = false;
  std::set<std::string> snapNames;
  KeyScriptReader reader(script.text);
  ScriptItem item;
  ScriptError unused;
  while (reader.Next(item, unused) == KeyScriptReader::Item) {
    if (item.kind != ScriptItem::Snap || !snapNames.insert(item.snapName).second) continue;
    std::string cannot = outChecked ? std::string() : CannotWriteIn(outDir);
    outChecked = true;
    for (const char* extension : {".txt", ".png", ".json"}) {
      if (cannot.empty())
        cannot = TakesPlaceOfDataFile(outDir / (item.snapName + extension), guarded);
    }
    if (!cannot.empty()) {
      std::cerr << "spinword: key script line " << item.line << ", token <snap " << item.snapName
                << ">: " << cannot << "\n";
      return ExitStatus::CannotStart;
    }
  }
  const std::pair<const char*, const std::optional<std::filesystem::path>&> dumps[] = {
      {"--screen-text", o.screenText},
      {"--screenshot", o.screenshot},
      {"--audio", o.audio},
      {"--state", o.state}};
  for (const auto& [option, file] : dumps) {
    if (!file) continue;
    std::string cannot = TakesPlaceOfDataFile(*file, guarded);
    if (cannot.empty()) cannot = CannotWriteDump(*file);
    if (!cannot.empty()) {
      std::cerr << "spinword: " << option << ": " << cannot << "\n";
      return ExitStatus::CannotStart;
    }
  }
  std::unique_ptr<WavDump> wav;
  if (o.audio) {
    std::string error;
    wav = WavDump::Create(*o.audio, &error);
    if (!wav) {
      std::cerr << "spinword: --audio: " << error << "\n";
      return ExitStatus::CannotStart;
    }
  }
  // A run with an audio dump stops where a WAV file is full.
  double maxSeconds = o.maxSeconds;
  const bool wavLimited = wav && wav->MaxSeconds() < maxSeconds;
  if (wavLimited) maxSeconds = wav->MaxSeconds();

  HeadlessHost host(std::move(script), o.clock, maxSeconds);
  std::unique_ptr<Replayer> replayer;
  if (recording) replayer = std::make_unique<Replayer>(host, std::move(*recording), false, dir);
  Program program(replayer ? static_cast<Host&>(*replayer) : host, dir);
  bool writeFailed = false;
  auto report = [&](const std::string& error) {
    if (error.empty()) return;
    std::cerr << "spinword: " << error << "\n";
    writeFailed = true;
  };
  host.OnSnap([&](const std::string& name) {
    report(WriteTextFile(ScreenText(program.machine.screen), outDir / (name + ".txt")));
    report(WriteScreenshot(program.machine.screen, outDir / (name + ".png")));
    report(WriteTextFile(StateJson(program, host.CurrentPhase()), outDir / (name + ".json")));
  });
  // Sound that nothing will read any more is forgotten as the run goes, so
  // that every game of a long run costs the same: with --audio once the WAV
  // holds it, without at once (a cut at a later time cannot reach it).
  if (wav)
    host.OnTimePassed([&](double now) { wav->WriteSettled(host.Synth(), now); });
  else
    host.OnTimePassed([&](double now) { host.Synth().Forget(now); });
  ExitStatus status = Run(program, o.until);
  if (replayer) status = EndOfReplay(o, maxSeconds, program, *replayer, status);
  if (!program.endMessage.empty())
    std::cerr << "spinword: " << program.endMessage << "\n" << program.endHelp;
  if (o.screenText) report(WriteTextFile(ScreenText(program.machine.screen), *o.screenText));
  if (o.screenshot) report(WriteScreenshot(program.machine.screen, *o.screenshot));
  if (o.state) report(WriteTextFile(StateJson(program, host.CurrentPhase()), *o.state));
  if (wav) {
    report(wav->Finish(host.Synth(), host.Elapsed()));
    if (wav->Full() || (wavLimited && status == ExitStatus::TooLong)) {
      std::cerr << "spinword: --audio: a WAV file holds at most 4 GiB of sound ("
                << static_cast<long>(wav->MaxSeconds())
                << " seconds); the run and its sound stop there\n";
      writeFailed = true;
      if (status == ExitStatus::TooLong) status = ExitStatus::Done;
    }
  }
  if (writeFailed && status == ExitStatus::Done) status = ExitStatus::Failed;
  return status;
}

}  // namespace

}  // namespace spin
