// The room's host on its own: the program on a thread of its own, keys from
// seats queued before the program reads them.
#include "frontends/server/room_host.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "machine/keys.h"
#include "recording/key_script.h"
#include "scripted_run.h"

namespace spin {
namespace {

TEST(RoomHost, KeysTypedAheadAreJudgedWhenTheProgramTakesThem) {
  testing::TempDir dir;
  std::mutex mutex;
  std::vector<std::string> notices;
  RoomHost host([&](uint64_t, std::string message) {
    std::lock_guard lock(mutex);
    if (message[0] == 'N') notices.push_back(message.substr(1));
  });
  host.SetSeatsPresent({false, true, true, false});
  // Player 1 types on, past the first name into the second: all of it in
  // the room's queue before the program reads a key.
  for (const ScriptItem& item :
       ScriptItems(std::get<KeyScript>(ParseKeyScript("N N 2 \"ANN\" <Enter> \"BOB\""))))
    host.PushKey(1, 7, item.key);
  Program program(host, dir.path());
  host.StartGame();
  host.Watch(&program);
  std::thread room([&] { spin::Run(program); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (notices.size() >= 3 || std::chrono::steady_clock::now() > end) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  host.Close();
  room.join();
  EXPECT_EQ(program.game.players[1].name, "ANN");
  EXPECT_EQ(notices, std::vector<std::string>(3, "Player 2 is typing a name."));
  EXPECT_EQ(program.game.namingPlayer, 2);
}

// A room that closes while player 1's keys still wait (typed as the server
// stopped) starts no new game: it would be recorded as a game of its own.
TEST(RoomHost, AClosingRoomStartsNoNewGameForKeysStillWaiting) {
  testing::TempDir dir;
  RoomHost host([](uint64_t, std::string) {});
  host.SetSeatsPresent({false, true, false, false});
  Program program(host, dir.path());
  host.StartGame();
  host.Watch(&program);
  host.PushKey(1, 7, ScriptItems(std::get<KeyScript>(ParseKeyScript("T")))[0].key);
  host.Close();
  EXPECT_FALSE(host.AwaitNewGame(program.machine));
}

}  // namespace
}  // namespace spin
