// A load client for the rooms' server (spinword --serve): it opens ROOMS
// rooms of three devices each over WebSocket, and the devices play: names
// typed key by key, then turns of spins and letters, each seat acting when
// the server says it may. It measures the time from a key sent by one
// device to the next frame at the room's two other devices (median and 99th
// percentile), then stops playing and measures the server's CPU while every
// room waits, and its memory: per room, from /proc of the server's process.
//
//   room_load --port PORT --pid SERVER_PID [--rooms 500] [--play-seconds 60]
//             [--wait-seconds 20]
// bench/room_load.sh starts a server and runs it.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "remote/wire.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Settings {
  std::string port = "8080";
  int pid = 0;
  int rooms = 500;
  double playSeconds = 60;
  double waitSeconds = 20;
};

// The server's CPU time (user and system) in seconds, and its resident memory in KiB.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
long RssKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

struct Room;

// One device: a WebSocket, its seat, what the server says.
class Device : public std::enable_shared_from_this<Device> {
 public:
  Device(asio::io_context& ioc, Room& room, int index) : ws_(ioc), room_(room), index_(index) {}
  void Start(const tcp::endpoint& server, const std::string& code, std::string hello);
  void Send(std::string text);
  int seat = -1;
  int frames = 0;
  bool closed = false;

 private:
  void Read();
  void Write();
  websocket::stream<beast::tcp_stream> ws_;
  Room& room_;
  int index_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
};

// A room's three devices and the play of its game.
struct Room {
  Room(asio::io_context& ioc, std::vector<double>& latencies)
      : timer(ioc), latencies(latencies), code(spin::RandomName(spin::kRoomCodeLength)) {}
  asio::steady_timer timer;
  std::vector<double>& latencies;
  std::string code;
  std::array<std::shared_ptr<Device>, 3> devices;
  std::string phase;
  int acting = 0;
  bool playing = true;
  // The key whose echo the other devices wait for: when it was sent, by
  // which device, and which devices have had a frame since.
  std::optional<Clock::time_point> keySent;
  int keyFrom = -1;
  std::array<bool, 3> echoed{};
  int step = 0;  // the script's place
  std::string nameLeft[3] = {"ANNA", "BORIS", "CLARA"};

  // A key refused (its seat may not act yet) changes nothing: no sample.
  void OnNotice(int device) {
    if (device == keyFrom) keySent.reset();
  }
  void OnFrame(int device) {
    if (!keySent || device == keyFrom || echoed[device]) return;
    echoed[device] = true;
    latencies.push_back(std::chrono::duration<double>(Clock::now() - *keySent).count());
  }
  void Key(int device, const std::string& token) {
    keySent = Clock::now();
    keyFrom = device;
    echoed = {};
    devices[device]->Send(spin::KeyMessage(token));
  }
  // The next key of the script, a few times a second.
  void Tick() {
    if (!playing) return;
    Play();
    timer.expires_after(std::chrono::milliseconds(350));
    timer.async_wait([this](beast::error_code ec) {
      if (!ec) Tick();
    });
  }
  void Play() {
    for (const auto& d : devices)
      if (!d || d->seat < 0 || d->closed) return;
    const int actor = acting >= 1 && acting <= 3 ? acting - 1 : 0;
    if (phase == "InstructionsPrompt" || phase == "EditorPrompt") {
      Key(0, "N");
    } else if (phase == "PlayersPrompt") {
      // The number, then each name from its own seat (a key too early is
      // refused and typed again).
      if (step == 0) {
        Key(0, "3");
        step = 1;
        return;
      }
      for (int s = 0; s < 3; ++s) {
        if (nameLeft[s] == "-") continue;
        if (nameLeft[s].empty()) {
          Key(s, "<Enter>");
          nameLeft[s] = "-";
        } else {
          Key(s, std::string(1, nameLeft[s][0]));
          nameLeft[s].erase(0, 1);
        }
        return;
      }
    } else if (phase == "AwaitCommand") {
      Key(actor, "<F1>");
    } else if (phase == "LetterPrompt") {
      static const char kLetters[] = "TNSRLDCMHPBGFWY";
      Key(actor, std::string(1, kLetters[step++ % 15]));
    } else if (phase == "FreeSpinOffer") {
      Key(actor, "N");
    } else if (phase == "GameEnd") {
      Key(0, "N");
    }
  }
};

void Device::Start(const tcp::endpoint& server, const std::string& code, std::string hello) {
  beast::get_lowest_layer(ws_).async_connect(server, [self = shared_from_this(), code,
                                                      hello](beast::error_code ec) {
    if (ec) {
      self->closed = true;
      return;
    }
    self->ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    self->ws_.read_message_max(spin::kMaxServerMessageBytes);
    self->ws_.async_handshake("127.0.0.1", "/ws?room=" + code, [self, hello](beast::error_code ec) {
      if (ec) {
        self->closed = true;
        return;
      }
      self->ws_.text(true);
      self->Send(hello);
      self->Read();
    });
  });
}

void Device::Send(std::string text) {
  outbox_.push_back(std::move(text));
  if (outbox_.size() == 1) Write();
}

void Device::Write() {
  ws_.async_write(asio::buffer(outbox_.front()),
                  [self = shared_from_this()](beast::error_code ec, size_t) {
                    if (ec) return;
                    self->outbox_.pop_front();
                    if (!self->outbox_.empty()) self->Write();
                  });
}

void Device::Read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec) {
      self->closed = true;
      return;
    }
    const std::string message = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    if (const std::optional<spin::ServerMessage> m = spin::ReadServerMessage(message)) {
      switch (m->kind) {
        case spin::ServerMessage::Frame:
          ++self->frames;
          self->room_.OnFrame(self->index_);
          break;
        case spin::ServerMessage::Welcome: self->seat = m->seat; break;
        case spin::ServerMessage::Notice: self->room_.OnNotice(self->index_); break;
        case spin::ServerMessage::Status:
          self->room_.phase = m->text;
          self->room_.acting = m->seat;
          break;
        default: break;
      }
    }
    self->Read();
  });
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--port")
      s.port = value;
    else if (name == "--pid")
      s.pid = std::stoi(value);
    else if (name == "--rooms")
      s.rooms = std::stoi(value);
    else if (name == "--play-seconds")
      s.playSeconds = std::stod(value);
    else if (name == "--wait-seconds")
      s.waitSeconds = std::stod(value);
    else {
      std::cerr << "room_load: unknown option " << name << "\n";
      return 2;
    }
  }
  if (s.pid <= 0) {
    std::cerr << "room_load: --pid SERVER_PID is needed (its CPU and memory are read)\n";
    return 2;
  }
  asio::io_context ioc;
  const tcp::endpoint server(asio::ip::make_address("127.0.0.1"),
                             static_cast<unsigned short>(std::stoi(s.port)));
  std::vector<double> latencies;
  std::vector<std::unique_ptr<Room>> rooms;
  const long rssBefore = RssKiB(s.pid);

  // The rooms open a few at a time: seat 1 opens, seats 2 and 3 join.
  asio::steady_timer opener(ioc);
  int opened = 0;
  std::function<void()> openMore = [&] {
    for (int n = 0; n < 10 && opened < s.rooms; ++n, ++opened) {
      auto room = std::make_unique<Room>(ioc, latencies);
      for (int d = 0; d < 3; ++d) room->devices[d] = std::make_shared<Device>(ioc, *room, d);
      room->devices[0]->Start(server, room->code, spin::OpenMessage());
      Room* r = room.get();
      auto later = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(200));
      later->async_wait([r, later, &server](beast::error_code) {
        r->devices[1]->Start(server, r->code, spin::JoinMessage(""));
        r->devices[2]->Start(server, r->code, spin::JoinMessage(""));
        r->Tick();
      });
      rooms.push_back(std::move(room));
    }
    if (opened < s.rooms) {
      opener.expires_after(std::chrono::milliseconds(20));
      opener.async_wait([&](beast::error_code) { openMore(); });
    }
  };
  openMore();

  const auto runFor = [&](double seconds) {
    ioc.run_for(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  };
  std::cerr << "room_load: opening " << s.rooms << " rooms of 3 devices, playing for "
            << s.playSeconds << " s\n";
  const double cpuStart = CpuSeconds(s.pid);
  const auto playStart = Clock::now();
  runFor(s.playSeconds);
  const double cpuPlaying = (CpuSeconds(s.pid) - cpuStart) /
                            std::chrono::duration<double>(Clock::now() - playStart).count();
  int seated = 0, closed = 0;
  long frames = 0;
  for (const auto& room : rooms)
    for (const auto& d : room->devices) {
      seated += d->seat >= 0;
      closed += d->closed;
      frames += d->frames;
    }
  const long rssPlaying = RssKiB(s.pid);
  // Every room stops playing: each goes on to its wait for a command (a
  // letter prompt runs out first), and the server sleeps.
  for (const auto& room : rooms) {
    room->playing = false;
    room->timer.cancel();
  }
  runFor(20);
  const double cpuBefore = CpuSeconds(s.pid);
  const auto waitStart = Clock::now();
  runFor(s.waitSeconds);
  const double waited = std::chrono::duration<double>(Clock::now() - waitStart).count();
  const double cpuWaiting = CpuSeconds(s.pid) - cpuBefore;
  const long rssWaiting = RssKiB(s.pid);

  std::printf("rooms: %d, devices seated: %d of %d, closed: %d, frames received: %ld\n", s.rooms,
              seated, 3 * s.rooms, closed, frames);
  std::printf(
      "key to the screen change on the other devices: median %.1f ms, 99th percentile "
      "%.1f ms (%zu samples)\n",
      1000 * Percentile(latencies, 0.5), 1000 * Percentile(latencies, 0.99), latencies.size());
  std::printf("server CPU while the rooms open and play: %.1f %% of a core\n", 100 * cpuPlaying);
  std::printf("server CPU while every room waits: %.4f %% of a core in all, %.6f %% per room\n",
              100 * cpuWaiting / waited, 100 * cpuWaiting / waited / s.rooms);
  std::printf(
      "server memory: %ld KiB before, %ld KiB playing, %ld KiB waiting: %.0f KiB per room\n",
      rssBefore, rssPlaying, rssWaiting, static_cast<double>(rssPlaying - rssBefore) / s.rooms);
  return closed == 0 && seated == 3 * s.rooms ? 0 : 1;
}
