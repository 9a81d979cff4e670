// A host with a virtual clock that records what the program asks of it:
// tones, stops, clicks and, at every presented frame, the palette and the hub
// text. For tests of the sound service and the wheel.
#pragma once

#include <string>
#include <vector>

#include "frontends/headless/dumps.h"
#include "machine/host.h"
#include "machine/screen_text.h"
#include "program/program.h"
#include "screens/game/board.h"

namespace spin::testing {

class RecordingHost : public Host {
 public:
  struct Frame {
    double at;
    Palette palette;
    std::string hub;  // the hub's text: row 14, columns 36-45
  };

  double Elapsed() override { return now; }
  double StartTimeOfDay() override { return startClock; }
  void Present(const Machine& machine) override {
    std::string hub;
    if (machine.screen.mode == ScreenMode::Graphics)
      hub = ScreenCells(machine.screen, kHubRow, kHubColumn, 10);
    frames.push_back(Frame{now, machine.screen.palette, hub});
  }
  void BeforeKeyRead(Machine&) override { throw RunEnded{ExitStatus::Done}; }
  void WaitUntil(Machine&, double until, bool) override {
    if (until > now) now = until;
  }
  void PlayTone(const ToneEvent& tone) override { tones.push_back(tone); }
  void StopSound(double at) override { stops.push_back(at); }
  void Click(double at) override { clicks.push_back(at); }

  double now = 0;
  double startClock = 43200;
  std::vector<ToneEvent> tones;
  std::vector<double> stops;
  std::vector<double> clicks;
  std::vector<Frame> frames;
};

// A program on a recording host, in the graphics mode.
struct RecordedProgram {
  RecordingHost host;
  Program p{host, "."};
  RecordedProgram() { p.con.SetScreenMode(ScreenMode::Graphics); }
};

}  // namespace spin::testing
