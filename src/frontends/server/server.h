// `spinword --serve`: one process that serves the page and hosts rooms over
// WebSocket on the same port. A room is one game of the program on a thread
// of its own, on the real clock (room_program.h); the network runs on one
// thread of its own (the one that calls Run), and rooms hand it their
// frames. HTTP and WebSocket are Boost.Beast's.
//
// Here: the listener and the limits on connections. Each connection is an
// HTTP session (http_session.h) until it becomes a device's WebSocket
// (device_session.h); the rooms, their seats, tokens and timeouts are the
// registry's (room_registry.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "frontends/server/room_registry.h"
#include "frontends/server/serve_options.h"
#include "frontends/server/site.h"
#include "machine/exit_status.h"

namespace spin {

class RoomServer {
 public:
  // Listens on the options' address and port, with the site read already.
  // nullptr and `error` when it cannot.
  static std::unique_ptr<RoomServer> Start(const ServeOptions& options, Site site,
                                           std::filesystem::path dataDir, std::string* error);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // The port it listens on (the one chosen for --port 0).
  int Port() const;
  // Serves until Stop; with `signals`, SIGINT and SIGTERM stop it too.
  void Run(bool signals = false);
  // Ends every room and stops serving; from any thread.
  void Stop();

  // What it holds now, from any thread: for tests and the log.
  int Rooms() const;
  int Connections() const;

  struct Impl;

 private:
  explicit RoomServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The command line's --serve: the site read, the server run until a signal.
// Returns the exit status.
ExitStatus Serve(const ServeOptions& options, const std::filesystem::path& dataDir);

}  // namespace spin
