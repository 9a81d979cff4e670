// The rooms' registry without sockets or threads: devices that only record
// what they are told, a clock that moves when the test says, and programs
// that only record their keys. What one client may hold of a server, and
// when a room ends.
#include "frontends/server/room_registry.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_timers.h"
#include "frontends/server/client_count.h"
#include "remote/wire.h"

namespace spin {
namespace {

using spin::testing::FakeTimers;

class FakeGame : public RoomGame {
 public:
  void PushKey(int, uint64_t, const PhysicalKey&) override {}
  void RequestKeyframe(uint64_t) override {}
  void SetSeatsPresent(const SeatsPresent&) override {}
  void Close() override {}
};

class FakeDevice : public Device {
 public:
  FakeDevice(RoomRegistry& rooms, std::string room, uint64_t id, std::string address)
      : Device(std::move(room), id, std::move(address)), rooms_(rooms) {}
  void Send(std::shared_ptr<const std::string>) override {}
  void CloseWith(std::string_view reason) override {
    if (!closing.empty()) return;
    closing = reason;
    rooms_.Leave(*this);
  }
  // The connection is lost.
  void Drop() { rooms_.Leave(*this); }
  std::string closing;

 private:
  RoomRegistry& rooms_;
};

class RoomRegistryTest : public ::testing::Test {
 protected:
  void Make(ServeOptions options) {
    options_ = options;
    rooms_ = std::make_unique<RoomRegistry>(options_, timers_,
                                            [](uint64_t) { return std::make_unique<FakeGame>(); });
  }
  // A device of `address` in room `code` that says `message`.
  std::shared_ptr<FakeDevice> Say(const std::string& code, const std::string& message,
                                  const std::string& address = "192.0.2.1") {
    auto d = std::make_shared<FakeDevice>(*rooms_, code, next_++, address);
    rooms_->Receive(*d, message);
    return d;
  }

  ServeOptions options_;
  FakeTimers timers_;
  std::unique_ptr<RoomRegistry> rooms_;
  uint64_t next_ = 1;
};

TEST_F(RoomRegistryTest, OneAddressOpensOnlySoManyRooms) {
  ServeOptions options;
  options.maxRoomsPerAddress = 2;
  options.emptyMinutes = 5;
  Make(options);
  // Opened and left at once, the rooms still stand for --empty-minutes.
  for (int i = 0; i < 2; ++i) {
    auto d = Say(RandomName(kRoomCodeLength), "open");
    EXPECT_EQ(d->seat, 1);
    d->Drop();
  }
  auto third = Say(RandomName(kRoomCodeLength), "open");
  EXPECT_EQ(third->closing, "Too many rooms are open from your address: play in one of them.");
  EXPECT_EQ(rooms_->Rooms(), 2);
  // Another address opens its own; the same one joins a room it did not open.
  auto other = Say(RandomName(kRoomCodeLength), "open", "198.51.100.7");
  EXPECT_EQ(other->seat, 1);
  EXPECT_EQ(Say(other->room, "join")->seat, 2);
  // Once its rooms have ended it opens again.
  timers_.Pass(5 * 60);
  EXPECT_EQ(rooms_->Rooms(), 1);
  EXPECT_EQ(Say(RandomName(kRoomCodeLength), "open")->seat, 1);
}

TEST_F(RoomRegistryTest, ARoomEndsEmptyEvenAfterADeviceIsTurnedAwayFromIt) {
  ServeOptions options;
  options.maxWatchers = 0;
  options.seatMinutes = 60;
  options.emptyMinutes = 5;
  Make(options);
  const std::string code = RandomName(kRoomCodeLength);
  // Three players, whose seats are kept for them when they go.
  std::vector<std::shared_ptr<FakeDevice>> players = {Say(code, "open"), Say(code, "join"),
                                                      Say(code, "join")};
  for (auto& p : players) p->Drop();
  // A device comes, finds no seat and no room to watch, and is turned away.
  EXPECT_EQ(Say(code, "join")->closing, "This room is full.");
  timers_.Pass(5 * 60);
  EXPECT_EQ(rooms_->Rooms(), 0) << "the room stayed open with nobody in it";
}

TEST(RoomClientKeyTest, AClientIsCountedByTheAddressItCannotChange) {
  struct Case {
    const char* address;
    const char* key;
  };
  const Case cases[] = {
      {"203.0.113.9", "203.0.113.9"},
      {"::ffff:203.0.113.9", "203.0.113.9"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientKey(boost::asio::ip::make_address(c.address)), c.key) << c.address;
}

TEST(ServeOptionsTest, LimitsAreTakenInTheirRange) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when taken
  };
  const Case cases[] = {
      {{"--max-rooms-per-address", "3"}, ""},
      {{"--max-rooms-per-address", "0"},
       "--max-rooms-per-address takes a whole number from 1 to 100000"},
      {{"--max-per-address", "1.5"}, "--max-per-address takes a whole number from 1 to 1000000"},
      {{"--rate", "0"}, "--rate takes a number above 0, at most 1000"},
      {{"--max-rooms", "5", "--max-rooms", "6"}, "--max-rooms is given twice"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseServeOptions(c.args);
    if (c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<ServeOptions>(parsed)) << std::get<std::string>(parsed);
      EXPECT_EQ(std::get<ServeOptions>(parsed).maxRoomsPerAddress, 3);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.args[0];
      EXPECT_EQ(std::get<std::string>(parsed), c.error);
    }
  }
}

}  // namespace
}  // namespace spin
