// How the window is opened: set from the command line.
#pragma once

#include <optional>
#include <string>

namespace spin {

struct WindowOptions {
  int scale = 0;  // 0: the largest whole multiple of 640 x 480 that fits the desktop
  bool fullscreen = false;
  bool mute = false;                       // no sound device is opened
  std::string record = {};                 // --record: the file the game is recorded into
  std::optional<std::string> replay = {};  // --replay: the recording's text, to be watched
  bool replayInOwnFolder = false;          // not in the --dir: in a folder made for it
  std::optional<std::string> join = {};    // --join: a room's link, to play a seat of it
};

}  // namespace spin
