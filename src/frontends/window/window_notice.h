// The window's notices: what the player must know at once (a recording
// that cannot be written), drawn across the foot of the picture.
#pragma once

#include <string>

#include "machine/render.h"

namespace spin {

// A notice's picture: `text` in lines of up to 78 characters, white on red,
// 640 pixels wide. Characters outside ASCII show as '?'.
RgbImage NoticePicture(const std::string& text);

}  // namespace spin
