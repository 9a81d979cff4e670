// Any sequence of what devices do to the rooms of a server, without
// sockets: devices of a few addresses come to a few rooms and say anything
// (open, join with a token they were given or any other, keys, bytes that
// are nothing), drop, and time passes; rooms' programs send and end. Never a
// crash, and the rooms keep their rules: a seat holds one device, a room's
// watchers and the rooms one address opens stay within their limits, a
// device sent away holds no seat, and a key reaches a room's program only
// from a device in that room.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_timers.h"
#include "frontends/server/room_registry.h"
#include "remote/wire.h"

namespace {

using spin::Device;
using spin::RoomRegistry;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

using Clock = spin::testing::FakeTimers;

class FakeDevice : public Device {
 public:
  FakeDevice(RoomRegistry& rooms, std::string room, uint64_t id, std::string address)
      : Device(std::move(room), id, std::move(address)), rooms_(rooms) {}
  void Send(std::shared_ptr<const std::string> message) override {
    if (closed) Fail("a message went to a device sent away");
    const std::optional<spin::ServerMessage> m = spin::ReadServerMessage(*message);
    if (!m) Fail("the rooms sent a device what it cannot read");
    if (m->kind == spin::ServerMessage::Welcome && m->seat > 0) token = m->text;
  }
  void CloseWith(std::string_view) override {
    if (closed) return;
    closed = true;
    rooms_.Leave(*this);
  }
  void Drop() {
    if (closed) return;
    closed = true;
    rooms_.Leave(*this);
  }
  bool closed = false;
  std::string token;  // the last seat's it was given

 private:
  RoomRegistry& rooms_;
};

// A room's program that only checks who sends it keys.
struct Programs {
  std::map<uint64_t, int> keys;  // by room serial
  std::set<uint64_t> started, closed;
};

class FakeGame : public spin::RoomGame {
 public:
  FakeGame(Programs& programs, uint64_t serial) : programs_(programs), serial_(serial) {
    programs_.started.insert(serial);
  }
  void PushKey(int seat, uint64_t, const spin::PhysicalKey&) override {
    if (seat < 0 || seat > spin::kSeats) Fail("a key from no seat reached a room's program");
    if (programs_.closed.count(serial_)) Fail("a key reached a closed room's program");
    ++programs_.keys[serial_];
  }
  void RequestKeyframe(uint64_t) override {}
  void SetSeatsPresent(const spin::SeatsPresent&) override {}
  void Close() override { programs_.closed.insert(serial_); }

 private:
  Programs& programs_;
  uint64_t serial_;
};

const char* const kAddresses[] = {"192.0.2.1", "192.0.2.2", "2001:db8::/64"};
const char* const kKeys[] = {"A", "<F1>", "<Enter>", "N", "1", "<wait 5>", "<Esc>"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  spin::ServeOptions options;
  options.maxRooms = 8;
  options.maxRoomsPerAddress = 2;
  options.maxWatchers = 2;
  options.seatMinutes = 1;
  options.emptyMinutes = 2;
  Clock clock;
  Programs programs;
  uint64_t nextSerial = 1;
  RoomRegistry rooms(options, clock, [&](uint64_t serial) {
    nextSerial = serial + 1;
    return std::make_unique<FakeGame>(programs, serial);
  });
  // More codes than the rooms' limit, so that the limits are met.
  std::vector<std::string> codes;
  for (int i = 0; i < 10; ++i) codes.push_back(spin::RandomName(spin::kRoomCodeLength));
  std::vector<std::shared_ptr<FakeDevice>> devices;
  uint64_t nextId = 1;
  auto pick = [&]() -> FakeDevice* {
    if (devices.empty()) return nullptr;
    return devices[input.ConsumeIntegralInRange<size_t>(0, devices.size() - 1)].get();
  };

  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange<int>(0, 8)) {
      case 0:  // a device connects
        devices.push_back(std::make_shared<FakeDevice>(
            rooms, codes[input.ConsumeIntegralInRange<size_t>(0, codes.size() - 1)], nextId++,
            kAddresses[input.ConsumeIntegralInRange<int>(0, 2)]));
        break;
      case 1:
        if (FakeDevice* d = pick(); d && !d->closed) rooms.Receive(*d, "open");
        break;
      case 2:
        if (FakeDevice* d = pick(); d && !d->closed) {
          // Back with a token some device was given, or any.
          FakeDevice* other = pick();
          rooms.Receive(*d, input.ConsumeBool() || !other || other->token.empty()
                                ? spin::JoinMessage("")
                                : spin::JoinMessage(other->token));
        }
        break;
      case 3:
        if (FakeDevice* d = pick(); d && !d->closed)
          rooms.Receive(*d, spin::KeyMessage(kKeys[input.ConsumeIntegralInRange<int>(0, 6)]));
        break;
      case 4:
        if (FakeDevice* d = pick(); d && !d->closed)
          rooms.Receive(*d, input.ConsumeRandomLengthString(600));
        break;
      case 5:
        if (FakeDevice* d = pick()) d->Drop();
        break;
      case 6: clock.Pass(input.ConsumeIntegralInRange<int>(0, 200)); break;
      case 7:  // a room's program sends, to all or to one device
        rooms.Deliver(input.ConsumeIntegralInRange<uint64_t>(1, nextSerial),
                      input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<uint64_t>(1, nextId),
                      std::make_shared<const std::string>(spin::NoticeMessage("hello")));
        break;
      case 8:  // a room's program ends, closed or by itself
        rooms.Ended(input.ConsumeIntegralInRange<uint64_t>(1, nextSerial));
        break;
    }

    // The rules, as the devices see them.
    std::map<std::string, std::set<int>> seats;
    std::map<std::string, int> watchers;
    for (const auto& d : devices) {
      if (d->closed) {
        if (d->seat != -1) Fail("a device sent away holds a place");
        continue;
      }
      if (d->seat < -1 || d->seat > spin::kSeats) Fail("a device holds no seat there is");
      if (d->seat == 0 && ++watchers[d->room] > options.maxWatchers)
        Fail("a room has more watchers than its limit");
      if (d->seat > 0 && !seats[d->room].insert(d->seat).second) Fail("two devices hold one seat");
    }
    if (rooms.Rooms() > options.maxRooms) Fail("more rooms are open than the limit");
    if (rooms.Rooms() > options.maxRoomsPerAddress * 3)
      Fail("the addresses opened more rooms than their limit");
  }
  rooms.CloseAll();
  return 0;
}
