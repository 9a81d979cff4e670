// The music-string interpreter: notes, rests, lengths and modes, played
// through the note queue.
#include <algorithm>
#include <cmath>

#include "machine/command_string.h"
#include "machine/sound.h"

namespace spin {

namespace {

// The top octave, C to B; lower octaves halve it.
constexpr int kTopOctave[12] = {4186, 4435, 4699, 4978, 5274, 5588,
                                5920, 6272, 6645, 7040, 7459, 7902};
constexpr int kHighestNote = 84;
// "X" may nest this deep: deeper is a loop.
constexpr int kMaxDepth = 8;

int Semitone(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
  }
  return -1;
}

}  // namespace

int NoteFrequency(int n) {
  const int octave = (n - 1) / 12, semitone = (n - 1) % 12;
  return static_cast<int>(std::lround(kTopOctave[semitone] / std::ldexp(1.0, 6 - octave)));
}

bool Sound::Play(std::string_view music) { return PlayCommands(music, 0); }

void Sound::Note(int number, double seconds) {
  // N0 is a rest; a note sounds for the articulated part of its length.
  if (number == 0)
    Queue(0, seconds, 0);
  else
    Queue(NoteFrequency(number), seconds, seconds * music_.articulation);
}

bool Sound::PlayCommands(std::string_view text, int depth) {
  if (depth > kMaxDepth) return false;
  CommandReader in(text);
  auto inRange = [](std::optional<long> n, long lo, long hi) { return n && *n >= lo && *n <= hi; };
  // A note of length 1/n lasts 240 / (tempo * n) seconds; each dot adds half.
  auto lengthSeconds = [&](long n) {
    double seconds = 240.0 / (music_.tempo * static_cast<double>(n));
    for (double add = seconds / 2; in.Accept('.'); add /= 2) seconds += add;
    return seconds;
  };
  while (!in.AtEnd()) {
    const char c = in.Next();
    if (c == 'L' || c == 'N' || c == 'P' || c == 'O' || c == 'T') {
      auto v = in.Integer();
      switch (c) {
        case 'L':
          if (!inRange(v, 1, 64)) return false;
          music_.length = static_cast<int>(*v);
          break;
        case 'N':
          if (!inRange(v, 0, kHighestNote)) return false;
          Note(static_cast<int>(*v), lengthSeconds(music_.length));
          break;
        case 'P':
          if (!inRange(v, 1, 64)) return false;
          Queue(0, lengthSeconds(*v), 0);
          break;
        case 'O':
          if (!inRange(v, 0, 6)) return false;
          music_.octave = static_cast<int>(*v);
          break;
        case 'T':
          if (!inRange(v, 32, 255)) return false;
          music_.tempo = static_cast<int>(*v);
          break;
      }
    } else if (int semitone = Semitone(c); semitone >= 0) {
      if (in.Accept('#') || in.Accept('+'))
        ++semitone;
      else if (in.Accept('-'))
        --semitone;
      const int number = music_.octave * 12 + semitone + 1;
      if (number < 1 || number > kHighestNote) return false;
      long length = music_.length;
      if (const char d = in.Peek(); d >= '0' && d <= '9') {
        auto v = in.Integer();
        if (!inRange(v, 1, 64)) return false;
        length = *v;
      }
      Note(number, lengthSeconds(length));
    } else if (c == '>' || c == '<') {
      music_.octave = std::clamp(music_.octave + (c == '>' ? 1 : -1), 0, 6);
    } else if (c == 'M') {
      switch (in.Next()) {
        case 'F': foreground_ = true; break;
        case 'B': foreground_ = false; break;
        case 'N': music_.articulation = 7.0 / 8.0; break;
        case 'L': music_.articulation = 1.0; break;
        case 'S': music_.articulation = 3.0 / 4.0; break;
        default: return false;
      }
    } else if (c == 'X') {
      auto name = in.Name();
      if (!name) return false;
      auto it = variables_.find(*name);
      if (it == variables_.end()) return false;
      // A copy: the string may set the variable it is playing from.
      const std::string sub = it->second;
      if (!PlayCommands(sub, depth + 1)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace spin
