/*
 * Runs one room's games on a pthread with a fixed stack: Start builds the RoomProgram and its
 * thread, Main plays one game after another on host_, and the destructor closes host_ and joins
 * the thread. The network's thread reaches the running program only through host_. ended_ runs
 * last on the room's thread, whether Main leaves its loop or catches an exception.
 */
#include "frontends/server/room_program.h"

#include <ctime>
#include <iostream>
#include <string>

#include "loop/main_loop.h"
#include "program/program.h"
#include "recording/recording.h"

namespace spin {

namespace {

// A room's thread: the program's stack is small (its deepest calls are a few
// frames of a line input). The sanitizers' builds need more.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kRoomStackBytes = 8 << 20;
#else
constexpr size_t kRoomStackBytes = 512 << 10;
#endif

// The current UTC time as "%Y%m%d-%H%M%S" (15 characters, well inside the 32-byte buffer);
// gmtime_r is used because several room threads may call this at once.
std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

}  // namespace

RoomProgram::RoomProgram(uint64_t serial, const ServeOptions& options,
                         std::filesystem::path dataDir, RoomSend send, std::function<void()> ended)
    : serial_(serial),
      options_(options),
      dataDir_(std::move(dataDir)),
      host_(std::move(send)),
      ended_(std::move(ended)) {}

std::unique_ptr<RoomProgram> RoomProgram::Start(uint64_t serial, const ServeOptions& options,
                                                const std::filesystem::path& dataDir, RoomSend send,
                                                std::function<void()> ended) {
  std::unique_ptr<RoomProgram> room(
      new RoomProgram(serial, options, dataDir, std::move(send), std::move(ended)));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kRoomStackBytes);
  const int error = pthread_create(
      &room->thread_, &attributes,
      [](void* arg) -> void* {
        static_cast<RoomProgram*>(arg)->Main();
        return nullptr;
      },
      room.get());
  pthread_attr_destroy(&attributes);
  // On failure the unique_ptr deletes the room here; started_ is still false, so the destructor
  // only closes host_ and joins nothing.
  if (error != 0) return nullptr;
  room->started_ = true;
  return room;
}

// Close comes before the join: it makes the program end at its next wait, and without it the join
// could wait on a game still being played.
RoomProgram::~RoomProgram() {
  host_.Close();
  if (started_) pthread_join(thread_, nullptr);
}

void RoomProgram::Main() {
  // One game after another until the room closes, each recorded when asked,
  // under a name that does not give the room's code away.
  try {
    for (int game = 1;; ++game) {
      host_.StartGame();
      std::unique_ptr<Recorder> recorder;
      if (options_.recordRooms) {
        const std::string stem =
            UtcStamp() + "-room" + std::to_string(serial_) + "-game" + std::to_string(game);
        std::filesystem::path file = *options_.recordRooms / (stem + ".txt");
        std::error_code ec;
        // Adds -2, -3 and so on until a free name is found, e.g. a taken "…-game1.txt" becomes
        // "…-game1-2.txt"; an error from exists counts as free and ends the search.
        for (int n = 2; std::filesystem::exists(file, ec); ++n)
          file = *options_.recordRooms / (stem + "-" + std::to_string(n) + ".txt");
        std::string error;
        recorder = Recorder::Create(host_, file, dataDir_, &error);
        if (!recorder) std::cerr << "spinword: --record-rooms: " << error << "\n";
      }
      // With a recorder, the program's Host is the recorder, which was created with host_; a
      // failed Create leaves this game unrecorded and played on host_ directly.
      Program program(recorder ? static_cast<Host&>(*recorder) : host_, dataDir_);
      host_.Watch(&program);
      spin::Run(program);
      if (recorder) recorder->Finish(program.machine.screen);
      // False means the room closed while waiting for a new game, so the loop ends and ended_
      // runs.
      if (!host_.AwaitNewGame(program.machine)) break;
    }
  } catch (const std::exception& e) {
    std::cerr << "spinword: room " << serial_ << " stopped: " << e.what() << "\n";
  }
  ended_();
}

}  // namespace spin
