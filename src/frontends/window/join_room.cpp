/*
 * Parses room links into a RoomAddress and runs the window as a device of a remote room. Each pass
 * of JoinRoom's loop opens a RoomLink when none is open and its retry time has come. It pumps the
 * window's events, sends the keys pressed, reads the server's messages into RoomState and
 * Playback, then draws the screen and sleeps until the next event or due time. The link's thread
 * wakes the loop by pushing a registered SDL event. A lost link is tried again after
 * kRetrySeconds, but only while no closing reason is set.
 */
#include "frontends/window/join_room.h"

#include <SDL.h>

#include <iostream>
#include <memory>
#include <vector>

#include "frontends/window/window_host.h"
#include "recording/key_script.h"
#include "remote/playback.h"
#include "remote/seat_rule.h"
#include "remote/wire.h"

namespace spin {

namespace {

// A lost connection is tried again after this long.
constexpr double kRetrySeconds = 2;

// What the window's title says of the room.
struct RoomState {
  // -1 until a welcome gives a seat, and Title then adds nothing; 0 is watching, and above 0 is a
  // player's seat.
  int seat = -1;
  // Passed to JoinMessage for each new link, so a reconnection carries the seat's token.
  std::string token;
  int acting = 0;
  std::string said;  // the server's last notice, or why the connection is gone
  // Once set, no new link is opened.
  std::string closing;

  std::string Title() const {
    std::string title = "SPINWORD";
    if (seat > 0) title += ": player " + std::to_string(seat);
    if (seat == 0) title += ": watching";
    // The turn shows only once a seat is known: seat 2 and acting 3 give "SPINWORD: player 2
    // (player 3's turn)".
    if (acting > 0 && seat >= 0)
      title += acting == seat ? " (your turn)" : " (player " + std::to_string(acting) + "'s turn)";
    if (!said.empty()) title += " - " + said;
    return title;
  }
};

}  // namespace

std::optional<RoomAddress> ParseRoomAddress(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  const std::string kind = url.substr(0, scheme);
  if (kind != "ws" && kind != "http" && kind != "wss" && kind != "https") return std::nullopt;
  const bool secure = kind == "wss" || kind == "https";
  const size_t pathAt = url.find_first_of("/?", scheme + 3);
  const std::string authority = url.substr(scheme + 3, pathAt - scheme - 3);
  std::string rest = pathAt == std::string::npos ? "/" : url.substr(pathAt);
  if (rest[0] == '?') rest = "/" + rest;
  // An authority with user information is refused.
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  RoomAddress a;
  const size_t colon = authority.rfind(':');
  const bool bracketed = authority[0] == '[';
  // In a bracketed address a colon is a port separator only after ']'. "[::1]:9" has its colon at
  // 5 past ']' at 4; in "[::1]" the last colon, at 3, lies inside.
  if (colon != std::string::npos && (!bracketed || colon > authority.find(']'))) {
    a.host = authority.substr(0, colon);
    a.port = authority.substr(colon + 1);
    if (a.port.empty() || a.port.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
  } else {
    a.host = authority;
    a.port = secure ? "443" : "80";
  }
  if (bracketed) a.host = a.host.substr(1, a.host.find(']') - 1);
  const size_t query = rest.find('?');
  std::string path = rest.substr(0, query);
  std::string code;
  // Walks the query's pairs from '?' by '&'; a later room= overrides an earlier one.
  for (size_t at = query; at != std::string::npos && at < rest.size();) {
    const size_t amp = rest.find('&', at + 1);
    const std::string pair = rest.substr(at + 1, amp - at - 1);
    if (pair.starts_with("room=")) code = pair.substr(5);
    at = amp;
  }
  // With no room= pair the code stays empty and must fail IsRoomCode.
  if (!IsRoomCode(code)) return std::nullopt;
  // The page's link names the page; its rooms' WebSocket is beside it.
  if (kind.starts_with("http")) path = path.substr(0, path.rfind('/') + 1) + "ws";
  a.target = path + "?room=" + code;
  a.secure = secure;
  return a;
}

ExitStatus JoinRoom(WindowHost& window, const std::string& url) {
  const std::optional<RoomAddress> address = ParseRoomAddress(url);
  if (!address) {
    std::cerr << "spinword: --join takes a room's link, http[s]://HOST[:PORT]/?room=CODE, or "
                 "its WebSocket, ws[s]://HOST[:PORT]/ws?room=CODE\n";
    return ExitStatus::CannotStart;
  }
  // The link's thread posts this event type to wake SDL_WaitEvent.
  const uint32_t wakeEvent = SDL_RegisterEvents(1);
  Machine machine;
  std::vector<PhysicalKey> pressed;
  // Keys the window takes in during WaitUntil are gathered here and sent to the server.
  machine.keyboard.pressLog = &pressed;
  RoomState room;
  std::unique_ptr<RoomLink> link;
  std::optional<Playback> playback;
  double retryAt = 0;
  std::string title;
  try {
    for (;;) {
      const double now = window.Elapsed();
      if (!link && room.closing.empty() && now >= retryAt) {
        link = std::make_unique<RoomLink>(*address, JoinMessage(room.token), [wakeEvent] {
          SDL_Event event{};
          event.type = wakeEvent;
          SDL_PushEvent(&event);
        });
        // Each new link gets a fresh Playback from the screen's current mode.
        playback.emplace(machine.screen.mode);
      }
      // One pass of the window: its events (keys, the window closed), its
      // picture and its sound device.
      window.WaitUntil(machine, 0, false);
      for (const PhysicalKey& key : pressed)
        if (link) link->Send(KeyMessage(KeyToken(key)));
      pressed.clear();
      // The keys go to the server only; the local machine never reads them.
      machine.keyboard.buffer.clear();
      bool ended = false;
      for (const std::string& message : link ? link->Take(&ended) : std::vector<std::string>{}) {
        const std::optional<ServerMessage> m = ReadServerMessage(message);
        std::vector<SoundEvent> sounds;
        // An unreadable message, or a frame Playback refuses, ends the link with a closing reason,
        // so it is not retried.
        if (!m || (m->kind == ServerMessage::Frame &&
                   !playback->Add(m->time, m->frame, window.Elapsed(), sounds))) {
          room.closing = "the server sent what this program cannot read";
          ended = true;
          break;
        }
        for (const SoundEvent& e : sounds) {
          if (e.kind == SoundEvent::Tone) window.PlayTone(e.tone);
          if (e.kind == SoundEvent::Stop) window.StopSound(e.at);
          if (e.kind == SoundEvent::Click) window.Click(e.at);
        }
        switch (m->kind) {
          case ServerMessage::Welcome:
            room.seat = m->seat;
            // A watcher's welcome leaves the token as it was.
            if (m->seat > 0) room.token = m->text;
            room.said.clear();
            break;
          case ServerMessage::Status: room.acting = m->seat; break;
          case ServerMessage::Notice:
            room.said = m->text;
            std::cerr << "spinword: " << m->text << "\n";
            break;
          case ServerMessage::Closing: room.closing = m->text; break;
          case ServerMessage::Frame: break;
        }
      }
      if (ended) {
        // Not tried again: a server whose certificate is not trusted.
        if (room.closing.empty()) room.closing = link->Refusal();
        // Destroying the link closes its socket and joins its thread.
        link.reset();
        if (room.closing.empty()) {
          room.said = "Connection lost. Trying again...";
          retryAt = window.Elapsed() + kRetrySeconds;
        } else {
          room.said = room.closing;
        }
        std::cerr << "spinword: " << room.said << "\n";
      }
      playback->ApplyDue(window.Elapsed(), machine.screen);
      window.Present(machine);
      if (room.Title() != title) {
        title = room.Title();
        SDL_SetWindowTitle(window.Window(), title.c_str());
      }
      // Sleeps until a window event, a message (its event), the next frame,
      // the cursor's blink or the next try to connect.
      const double after = window.Elapsed();
      // The next frame due, or the retry time when that comes sooner.
      double until = playback->NextDue();
      if (!link && room.closing.empty()) until = std::min(until, retryAt);
      const int ms = SleepMilliseconds(after, NextWake(machine.screen, after, until, kForever));
      // A negative wait means nothing is due, so only an event wakes the loop.
      if (ms < 0)
        SDL_WaitEvent(nullptr);
      else
        SDL_WaitEventTimeout(nullptr, ms);
    }
  } catch (const RunEnded&) {
    // The window was closed, or Ctrl+Q.
  }
  // Reached only through RunEnded, when the window is closed.
  return ExitStatus::Done;
}

}  // namespace spin
