// How the window is opened: set from the command line.
#pragma once

namespace spin {

struct WindowOptions {
  int scale = 0;  // 0: the largest whole multiple of 640 x 480 that fits the desktop
  bool fullscreen = false;
  bool mute = false;  // no sound device is opened
};

}  // namespace spin
