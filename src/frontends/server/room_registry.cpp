#include "frontends/server/room_registry.h"

#include <algorithm>

#include "recording/key_script.h"
#include "remote/wire.h"

namespace spin {

namespace {

constexpr const char* kServerFull = "The server is full: try again later.";

// Whether `device` is the one `weak` points to.
bool Is(const std::weak_ptr<Device>& weak, const Device& device) {
  return weak.lock().get() == &device;
}

}  // namespace

std::optional<PhysicalKey> KeyFromToken(std::string_view token) {
  KeyScriptReader reader(token);
  ScriptItem item, more;
  ScriptError error;
  if (reader.Next(item, error) != KeyScriptReader::Item || item.kind != ScriptItem::Key ||
      item.wait || item.at)
    return std::nullopt;
  if (reader.Next(more, error) != KeyScriptReader::End || reader.TrailingWait())
    return std::nullopt;
  return item.key;
}

// A room as the network sees it: its seats and the devices in them, its
// watchers, and its program.
struct RoomRegistry::Room {
  struct Seat {
    std::string token;             // empty: the seat is free
    std::weak_ptr<Device> device;  // expired while its device is away
    uint64_t hold = 0;             // the timer that frees it while its device is away
  };
  std::string code;
  uint64_t serial = 0;
  std::string openedFrom;  // the address of the device that opened it
  std::array<Seat, kSeats + 1> seats;
  std::vector<std::weak_ptr<Device>> watchers;
  uint64_t emptyTimer = 0;
  std::unique_ptr<RoomGame> game;
  bool closing = false;
};

RoomRegistry::RoomRegistry(const ServeOptions& options, Timers& timers, StartGame start)
    : options_(options), timers_(timers), start_(std::move(start)) {}

RoomRegistry::~RoomRegistry() { CloseAll(); }

void RoomRegistry::Receive(Device& device, std::string_view text) {
  const std::optional<ClientMessage> message = ReadClientMessage(text);
  if (!message) {
    device.CloseWith("That message is none of SPINWORD's.");
    return;
  }
  if (device.seat < 0) {
    if (message->kind == ClientMessage::Open)
      Open(device);
    else if (message->kind == ClientMessage::Join)
      Join(device, message->token);
    else
      device.CloseWith("A device first opens or joins its room.");
    return;
  }
  if (message->kind != ClientMessage::Key) {
    device.CloseWith("This device is in its room already.");
    return;
  }
  const std::optional<PhysicalKey> key = KeyFromToken(message->token);
  if (!key) {
    device.CloseWith("That is no key of the keyboard's.");
    return;
  }
  const auto it = rooms_.find(device.room);
  if (it == rooms_.end()) return;
  it->second->game->PushKey(device.seat, device.id, *key);
}

void RoomRegistry::Open(Device& device) {
  if (rooms_.count(device.room)) {
    device.CloseWith("A room of that code is open already: open another.");
    return;
  }
  if (static_cast<int>(rooms_.size()) >= options_.maxRooms) {
    device.CloseWith(kServerFull);
    return;
  }
  // A room outlives its devices for --empty-minutes: one client must not
  // take every room by opening them one after another.
  if (const auto from = openedFrom_.find(device.address);
      from != openedFrom_.end() && from->second >= options_.maxRoomsPerAddress) {
    device.CloseWith("Too many rooms are open from your address: play in one of them.");
    return;
  }
  auto room = std::make_shared<Room>();
  room->code = device.room;
  room->openedFrom = device.address;
  room->serial = nextSerial_++;
  room->game = start_(room->serial);
  if (!room->game) {
    device.CloseWith(kServerFull);
    return;
  }
  rooms_[room->code] = room;
  serials_[room->serial] = room;
  ++openedFrom_[room->openedFrom];
  count_ = static_cast<int>(rooms_.size());
  SeatDevice(*room, 1, device, RandomName(kSeatTokenLength));
}

void RoomRegistry::Join(Device& device, const std::string& token) {
  const auto it = rooms_.find(device.room);
  if (it == rooms_.end()) {
    device.CloseWith("There is no such room: it may have ended.");
    return;
  }
  Room& room = *it->second;
  // The same device back: its seat, from any page of it that had it before.
  for (int seat = 1; seat <= kSeats && !token.empty(); ++seat) {
    if (room.seats[seat].token != token) continue;
    if (auto before = room.seats[seat].device.lock(); before && before.get() != &device) {
      before->seat = -1;  // its leaving frees nothing
      before->CloseWith("This seat was taken back by another page of this device.");
    }
    SeatDevice(room, seat, device, token);
    return;
  }
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (!room.seats[seat].token.empty()) continue;
    SeatDevice(room, seat, device, RandomName(kSeatTokenLength));
    return;
  }
  std::erase_if(room.watchers, [](const std::weak_ptr<Device>& w) { return w.expired(); });
  if (static_cast<int>(room.watchers.size()) >= options_.maxWatchers) {
    device.CloseWith("This room is full.");
    return;
  }
  SeatDevice(room, 0, device, {});
}

void RoomRegistry::SeatDevice(Room& room, int seat, Device& device, std::string token) {
  // Someone is in it: it does not end empty. (Only here: a device turned
  // away from a full room leaves it to end as before.)
  timers_.Cancel(room.emptyTimer);
  room.emptyTimer = 0;
  device.seat = seat;
  if (seat > 0) {
    Room::Seat& s = room.seats[seat];
    s.token = token;
    s.device = device.weak_from_this();
    timers_.Cancel(s.hold);
    s.hold = 0;
  } else {
    room.watchers.push_back(device.weak_from_this());
  }
  device.Send(WelcomeMessage(seat, seat > 0 ? token : ""));
  UpdatePresent(room);
  room.game->RequestKeyframe(device.id);
}

void RoomRegistry::FreeSeat(const std::weak_ptr<Room>& weak, int seat) {
  auto room = weak.lock();
  if (!room || room->closing || !room->seats[seat].device.expired()) return;
  room->seats[seat].hold = 0;
  room->seats[seat].token.clear();
  std::erase_if(room->watchers, [](const std::weak_ptr<Device>& w) { return w.expired(); });
  if (room->watchers.empty()) return;
  auto watcher = room->watchers.front().lock();
  room->watchers.erase(room->watchers.begin());
  SeatDevice(*room, seat, *watcher, RandomName(kSeatTokenLength));
  watcher->Send(
      NoticeMessage("Player " + std::to_string(seat) + "'s seat was left empty: it is yours now."));
}

void RoomRegistry::UpdatePresent(Room& room) {
  SeatsPresent present{};
  for (int seat = 1; seat <= kSeats; ++seat) present[seat] = !room.seats[seat].device.expired();
  room.game->SetSeatsPresent(present);
}

bool RoomRegistry::AnyoneIn(Room& room) {
  for (int seat = 1; seat <= kSeats; ++seat)
    if (!room.seats[seat].device.expired()) return true;
  std::erase_if(room.watchers, [](const std::weak_ptr<Device>& w) { return w.expired(); });
  return !room.watchers.empty();
}

void RoomRegistry::Leave(Device& device) {
  const auto it = rooms_.find(device.room);
  const int seat = device.seat;
  device.seat = -1;
  if (it == rooms_.end() || seat < 0) return;
  std::shared_ptr<Room> room = it->second;
  std::weak_ptr<Room> weak = room;
  if (seat > 0 && Is(room->seats[seat].device, device)) {
    // The seat waits for its device; then it goes to a device that watches.
    Room::Seat& held = room->seats[seat];
    held.device.reset();
    timers_.Cancel(held.hold);
    held.hold =
        timers_.After(options_.seatMinutes * 60, [this, weak, seat] { FreeSeat(weak, seat); });
  } else if (seat == 0) {
    std::erase_if(room->watchers,
                  [&](const std::weak_ptr<Device>& w) { return w.expired() || Is(w, device); });
  }
  UpdatePresent(*room);
  if (AnyoneIn(*room)) return;
  timers_.Cancel(room->emptyTimer);
  room->emptyTimer = timers_.After(options_.emptyMinutes * 60, [this, weak] {
    auto r = weak.lock();
    if (!r) return;
    r->emptyTimer = 0;
    if (!AnyoneIn(*r)) CloseRoom(r);
  });
}

void RoomRegistry::Forget(Room& room) {
  room.closing = true;
  rooms_.erase(room.code);
  serials_.erase(room.serial);
  count_ = static_cast<int>(rooms_.size());
  if (const auto from = openedFrom_.find(room.openedFrom);
      from != openedFrom_.end() && --from->second == 0)
    openedFrom_.erase(from);
  for (int seat = 1; seat <= kSeats; ++seat) timers_.Cancel(room.seats[seat].hold);
  timers_.Cancel(room.emptyTimer);
}

void RoomRegistry::CloseRoom(const std::shared_ptr<Room>& room) {
  if (room->closing) return;
  Forget(*room);
  ending_.push_back(room);
  room->game->Close();
}

void RoomRegistry::Ended(uint64_t serial) {
  const auto closed = std::find_if(ending_.begin(), ending_.end(),
                                   [&](const auto& room) { return room->serial == serial; });
  if (closed != ending_.end()) {
    ending_.erase(closed);  // its program is gone with it
    return;
  }
  // A room whose program failed by itself: its devices are told.
  const auto it = serials_.find(serial);
  if (it == serials_.end()) return;
  std::shared_ptr<Room> room = it->second;
  Forget(*room);
  room->game.reset();
  std::vector<std::shared_ptr<Device>> devices;
  for (int seat = 1; seat <= kSeats; ++seat)
    if (auto d = room->seats[seat].device.lock()) devices.push_back(std::move(d));
  for (const auto& w : room->watchers)
    if (auto d = w.lock()) devices.push_back(std::move(d));
  for (const auto& d : devices) d->CloseWith("The room has ended.");
}

void RoomRegistry::Deliver(uint64_t serial, uint64_t connection,
                           const std::shared_ptr<const std::string>& message) {
  const auto it = serials_.find(serial);
  if (it == serials_.end()) return;
  Room& room = *it->second;
  // The devices first, then the sending: one that cannot keep up is
  // dropped, and leaves the room, on the way.
  std::vector<std::shared_ptr<Device>> devices;
  for (int seat = 1; seat <= kSeats; ++seat)
    if (auto d = room.seats[seat].device.lock()) devices.push_back(std::move(d));
  for (const auto& w : room.watchers)
    if (auto d = w.lock()) devices.push_back(std::move(d));
  for (const auto& d : devices) {
    if (connection != 0) {
      if (d->id != connection) continue;
      // A keyframe: the frames after it go to this device too.
      if (!message->empty() && (*message)[0] == ServerMessage::Frame) d->synced = true;
      d->Send(message);
      return;
    }
    if (d->synced) d->Send(message);
  }
}

void RoomRegistry::CloseAll() {
  for (auto& [code, room] : rooms_) {
    room->closing = true;
    room->game->Close();
    for (int seat = 1; seat <= kSeats; ++seat) timers_.Cancel(room->seats[seat].hold);
    timers_.Cancel(room->emptyTimer);
    ending_.push_back(room);
  }
  rooms_.clear();
  serials_.clear();
  openedFrom_.clear();
  count_ = 0;
  ending_.clear();  // each program ends with its room
}

}  // namespace spin
