// The game's four tunes, in the music language the program plays them in.
#pragma once

namespace spin {

inline constexpr const char* kBuzzTune = "L8N20N10";
inline constexpr const char* kWinTune = "L8DDCDFCFDFDDP8DCDFCFDFDDP8P4";
inline constexpr const char* kDingTune = "L32N50N60N70N70";
inline constexpr const char* kLowNoteTune = "L4N1";

}  // namespace spin
