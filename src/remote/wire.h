// What a room's server and its devices say to each other over a WebSocket.
//
// The server runs the program; a device shows its screen and plays its
// sound. The server sends binary messages, each starting with its kind:
//
//   'F' a frame: the program clock's time (the room's clock, seconds, a
//       little-endian double) and the changes since the frame before, in
//       order: a mode (which starts the screen again, blank, in that mode),
//       runs of text cells, runs of pixels along a row, the palette, the
//       cursor, and sound events with their own times (a tone, a stop, a
//       click). A keyframe is a frame that starts with a mode and holds
//       everything: what a device that joins late or comes back gets first.
//   'W' welcome: the device's seat (1-3, or 0 for a device that watches) and
//       the seat's token, which brings the same device back to its seat.
//   'S' the room's state: the seat that may act now and the program's phase,
//       sent when either changes.
//   'N' a notice for the device to show: whose turn it is when its key was
//       refused, the game's end, a seat given to it.
//   'X' the reason the server closes the connection ("The server is full."),
//       the last message it sends.
//
// A device sends text messages: "open" (make the room named in the address,
// and take its seat 1), "join" or "join TOKEN" (come into it, back to the
// seat of TOKEN when it still holds it), then "key TOKEN" for each key, the
// key written as a key script writes it ("A", "<F1>", "<Enter>").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace spin {

// The longest message a device may send: a key is a few bytes.
inline constexpr size_t kMaxClientMessageBytes = 512;
// The longest message a device takes from the server: a keyframe of the
// graphics screen at its worst is about 330 KB.
inline constexpr size_t kMaxServerMessageBytes = 1 << 20;

// A room's code: 16 letters and digits of the base32 alphabet (a-z, 2-7),
// 80 random bits; a seat's token: 26 of them, 130 bits.
inline constexpr size_t kRoomCodeLength = 16;
inline constexpr size_t kSeatTokenLength = 26;
bool IsRoomCode(std::string_view text);
bool IsSeatToken(std::string_view text);
// `length` characters of the base32 alphabet from the system's random source.
std::string RandomName(size_t length);

// The screen as the program leaves it when it switches to `mode`.
Screen BlankScreen(ScreenMode mode);

// A sound event of a frame, on the room's clock.
struct SoundEvent {
  enum Kind : uint8_t { Tone = 't', Stop = 's', Click = 'c' } kind = Tone;
  ToneEvent tone;  // a Tone's start, duration and frequency
  double at = 0;   // a Stop's or a Click's time
  bool operator==(const SoundEvent& o) const {
    return kind == o.kind && tone.start == o.tone.start && tone.duration == o.tone.duration &&
           tone.frequency == o.tone.frequency && at == o.at;
  }
};

// Makes the frames of one room: each the changes from the screen last sent
// to the screen now, with the sound events since.
class FrameEncoder {
 public:
  // The sound events go into the next frame.
  void Add(const SoundEvent& event) { sounds_.push_back(event); }
  // Adds the changes from the screen last sent to `now` to the frame being
  // made (a screen whose version has not moved since is passed over).
  void Changes(const Screen& now);
  // The frame made since the last one, at `time`, or "" when nothing changed
  // and nothing sounded.
  std::string Take(double time);
  // The whole screen as last sent, at `time`: what a device that joins gets
  // before the frames that follow it.
  std::string Keyframe(double time) const;
  // The screen as the devices have it.
  const Screen& Sent() const { return sent_; }

 private:
  Screen sent_;
  bool sentAny_ = false;
  uint64_t sentVersion_ = 0;
  std::string changes_;
  std::vector<SoundEvent> sounds_;
};

// A server message, its kind and what it holds.
struct ServerMessage {
  enum Kind : char {
    Frame = 'F',
    Welcome = 'W',
    Status = 'S',
    Notice = 'N',
    Closing = 'X'
  } kind = Frame;
  double time = 0;    // a frame's
  int seat = 0;       // a welcome's: 1-3, or 0 to watch; a state's seat that may act
  std::string text;   // a welcome's token, a state's phase, a notice's or a closing's text
  std::string frame;  // a frame's changes
};
// Reads a message from the server; nothing when it is not one (a frame's
// changes are checked whole by CheckFrame before they are applied).
std::optional<ServerMessage> ReadServerMessage(std::string_view message);
std::string WelcomeMessage(int seat, std::string_view token);
std::string StatusMessage(int actingSeat, std::string_view phase);
std::string NoticeMessage(std::string_view text);
std::string ClosingMessage(std::string_view text);

// Checks a frame's changes against a screen in `mode` (which follows the
// frame's own changes of mode): every run inside the screen, every value one
// the machine can hold, every time a finite number. A server that sends
// anything else is not believed. The frame's sound events go into `sounds`.
bool CheckFrame(std::string_view changes, ScreenMode& mode,
                std::vector<SoundEvent>* sounds = nullptr);
// Applies a checked frame's changes to `screen` (its version moves when it
// changed); its sound events are passed over. False when a change could not
// be read, which a frame checked against the screen's mode never has.
bool ApplyFrame(std::string_view changes, Screen& screen);

// A device's message.
struct ClientMessage {
  enum Kind { Open, Join, Key } kind = Join;
  std::string token;  // a join's seat token (may be empty), a key's key token
};
std::optional<ClientMessage> ReadClientMessage(std::string_view text);
std::string OpenMessage();
std::string JoinMessage(std::string_view seatToken);
std::string KeyMessage(std::string_view keyToken);

}  // namespace spin
