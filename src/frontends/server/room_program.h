// A room's program on a thread of its own, with a small stack: one game
// after another on the room's host until the room closes, each recorded
// when the server records its rooms.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "frontends/server/room_host.h"
#include "frontends/server/room_registry.h"
#include "frontends/server/serve_options.h"

namespace spin {

class RoomProgram : public RoomGame {
 public:
  // Starts room `serial`'s program on its data folder. Its messages go to
  // `send`, and `ended` is called on its thread once it has ended (the room
  // closed, or its program failed). Nothing when no thread can be started.
  static std::unique_ptr<RoomProgram> Start(uint64_t serial, const ServeOptions& options,
                                            const std::filesystem::path& dataDir, RoomSend send,
                                            std::function<void()> ended);
  // Closes the room, and waits for its thread.
  ~RoomProgram() override;

  void PushKey(int seat, uint64_t connection, const PhysicalKey& key) override {
    host_.PushKey(seat, connection, key);
  }
  void RequestKeyframe(uint64_t connection) override { host_.RequestKeyframe(connection); }
  void SetSeatsPresent(const SeatsPresent& present) override { host_.SetSeatsPresent(present); }
  void Close() override { host_.Close(); }

 private:
  RoomProgram(uint64_t serial, const ServeOptions& options, std::filesystem::path dataDir,
              RoomSend send, std::function<void()> ended);
  void Main();

  const uint64_t serial_;
  const ServeOptions& options_;
  const std::filesystem::path dataDir_;
  RoomHost host_;
  std::function<void()> ended_;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace spin
