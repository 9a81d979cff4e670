// Music strings, tones and the speaker. (First cut: declarations to be filled in.)
#pragma once

#include <string_view>

namespace spin {

class Console;

class Sound {
 public:
  explicit Sound(Console& con) : con_(con) {}

  void Play(std::string_view music);
  void Tone(double frequency, double ticks);

 private:
  Console& con_;
};

}  // namespace spin
