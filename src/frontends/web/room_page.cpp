// The page in a room (index.html?room=CODE): it does not run the program.
// The server does; the page shows its screen from the frames it sends, with
// the page's own drawing, cursor and sound, and sends it the keys typed here.
// The WebSocket is room.js's; it hands each message in, and this hands it
// the keys and what the page should say.
#include "frontends/web/room_page.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/web/web_host.h"
#include "machine/time_of_day.h"
#include "recording/key_script.h"
#include "recording/recording.h"
#include "remote/playback.h"
#include "remote/wire.h"

extern "C" {
// room.js: sends a text message on the room's WebSocket.
void spin_room_send(const char* text);
// room.js: a welcome (seat, token), a notice or a closing, by its kind.
void spin_room_event(int kind, int seat, const char* text);
// Calls spin_room_tick after `milliseconds` (replacing the one set before);
// below 0: none.
void spin_room_timer(double milliseconds);
// Wakes the program's wait, so that it draws and sounds what came.
void spin_room_wake();
// The page can connect: the program takes messages now.
void spin_room_ready();
}

namespace spin {

namespace {

struct RoomPage {
  WebHost* host = nullptr;
  Machine machine;
  std::unique_ptr<Playback> playback;
  std::vector<PhysicalKey> pressed;
};
RoomPage* page = nullptr;

// Applies the frames that are due and sets the timer for the next.
void ApplyDue() {
  if (!page->playback) return;
  if (page->playback->ApplyDue(page->host->Elapsed(), page->machine.screen)) spin_room_wake();
  const double next = page->playback->NextDue();
  spin_room_timer(next == kForever ? -1.0 : std::max(0.0, (next - page->host->Elapsed()) * 1000.0));
}

}  // namespace

int RunRoomPage() {
  WebHost host(TimeOfDayNow());
  RoomPage room;
  room.host = &host;
  room.machine.keyboard.pressLog = &room.pressed;
  page = &room;
  spin_room_ready();
  for (;;) {
    // Wakes for each key, and to draw and sound what the frames brought.
    host.WaitUntil(room.machine, kForever, true);
    for (const PhysicalKey& key : room.pressed) spin_room_send(KeyMessage(KeyToken(key)).c_str());
    room.pressed.clear();
    room.machine.keyboard.buffer.clear();
  }
}

}  // namespace spin

extern "C" {

// A new connection: its frames start a time line of their own.
EMSCRIPTEN_KEEPALIVE void spin_room_connected() {
  if (!spin::page) return;
  spin::page->playback = std::make_unique<spin::Playback>(spin::page->machine.screen.mode);
  spin_room_timer(-1);
}

// A message from the server. Returns 0 when it cannot be believed (room.js
// then closes the connection).
EMSCRIPTEN_KEEPALIVE int spin_room_message(const char* bytes, int size) {
  using namespace spin;
  if (!page || !page->playback || size < 0) return 0;
  const std::optional<ServerMessage> m =
      ReadServerMessage(std::string_view(bytes, static_cast<size_t>(size)));
  if (!m) return 0;
  if (m->kind != ServerMessage::Frame) {
    spin_room_event(m->kind, m->seat, m->text.c_str());
    return 1;
  }
  std::vector<SoundEvent> sounds;
  if (!page->playback->Add(m->time, m->frame, page->host->Elapsed(), sounds)) return 0;
  for (const SoundEvent& e : sounds) {
    switch (e.kind) {
      case SoundEvent::Tone: page->host->PlayTone(e.tone); break;
      case SoundEvent::Stop: page->host->StopSound(e.at); break;
      case SoundEvent::Click: page->host->Click(e.at); break;
    }
  }
  if (!sounds.empty()) spin_room_wake();
  ApplyDue();
  return 1;
}

EMSCRIPTEN_KEEPALIVE void spin_room_tick() {
  if (spin::page) spin::ApplyDue();
}

// For the page's tests: the checksum of the screen the page shows, as a
// recording's <check> writes it.
EMSCRIPTEN_KEEPALIVE unsigned spin_room_checksum() {
  return spin::page ? spin::ScreenChecksum(spin::page->machine.screen) : 0;
}
}
