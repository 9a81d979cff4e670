// Any bytes as the messages a room's device receives (the server's frames,
// welcomes, states, notices): each read whole or refused, a frame applied
// whole or not at all, and the device's screen always one the machine can
// hold. The same frames through the device's playback, for its clock.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "remote/playback.h"
#include "remote/wire.h"

namespace {

using spin::Screen;
using spin::ScreenMode;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// A screen the machine could have made: its cells or pixels whole for its
// mode, its cursor on it, its colours the machine's.
bool Valid(const Screen& s) {
  if (s.mode == ScreenMode::Text) {
    if (s.rows != spin::kTextRows || s.cells.size() != size_t(spin::kTextRows * spin::kColumns))
      return false;
    for (const spin::TextCell& c : s.cells)
      if (c.fg > 15 || c.bg > 15) return false;
  } else {
    if (s.rows != spin::kGraphicsRows ||
        s.pixels.size() != size_t(spin::kPixelWidth * spin::kPixelHeight))
      return false;
    for (uint8_t p : s.pixels)
      if (p > 15) return false;
  }
  return s.cursorRow >= 1 && s.cursorRow <= s.rows && s.cursorCol >= 1 &&
         s.cursorCol <= spin::kColumns + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Screen screen, played;
  spin::Playback playback(played.mode);
  double now = 0;
  while (input.remaining_bytes() > 0) {
    const std::string message = input.ConsumeRandomLengthString(spin::kMaxServerMessageBytes);
    const std::optional<spin::ServerMessage> m = spin::ReadServerMessage(message);
    if (!m || m->kind != spin::ServerMessage::Frame) continue;
    if (!std::isfinite(m->time)) Fail("a frame's time that is no number was taken");

    ScreenMode mode = screen.mode;
    std::vector<spin::SoundEvent> sounds;
    if (!spin::CheckFrame(m->frame, mode, &sounds)) {
      if (mode != screen.mode || !sounds.empty()) Fail("a refused frame left something behind");
    } else {
      for (const spin::SoundEvent& e : sounds)
        if (!std::isfinite(e.tone.start) || !std::isfinite(e.tone.duration) ||
            !std::isfinite(e.tone.frequency) || !std::isfinite(e.at))
          Fail("a sound event's time that is no number was taken");
      if (!spin::ApplyFrame(m->frame, screen)) Fail("a checked frame was applied in part");
      if (screen.mode != mode) Fail("the frame's check and its application differ on the mode");
      if (!Valid(screen)) Fail("a checked frame left a screen the machine cannot hold");
    }

    std::vector<spin::SoundEvent> heard;
    if (!playback.Add(m->time, m->frame, now, heard) && !heard.empty())
      Fail("the playback refused a frame and kept its sounds");
    now += input.ConsumeIntegralInRange<int>(0, 1000) / 1000.0;
    playback.ApplyDue(now, played);
    if (!Valid(played)) Fail("the playback left a screen the machine cannot hold");
  }
  return 0;
}
