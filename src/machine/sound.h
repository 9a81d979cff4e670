// Music strings (music_string.cpp), tones and the speaker. Every note goes to
// the host at once with its place on the program clock; the notes waiting in
// the background queue are only counted here, so that a full queue and the
// foreground mode can hold the program up on that same clock.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace spin {

class Console;

// Clock ticks of the tone operation: 18.2 per second.
inline constexpr double kTicksPerSecond = 18.2;
// The tone operation's inaudible frequency.
inline constexpr double kSilentFrequency = 32767;

class Sound {
 public:
  explicit Sound(Console& con) : con_(con) {}

  // Plays a music string. Returns false for a malformed string or a value out
  // of range (a program error): what came before the fault plays, the rest is
  // skipped.
  bool Play(std::string_view music);
  // A square-wave tone of `frequency` hertz (37-32767) for `ticks` clock
  // ticks, queued like a note. Duration 0 stops whatever is sounding.
  bool Tone(double frequency, double ticks);
  // The speaker's tick: the tone generator loaded and the speaker switched on,
  // then all sound stopped at once. Takes no time.
  void Click();
  // The string that "X" followed by "name;" plays.
  void SetMusicVariable(std::string name, std::string music);

  // Notes and rests queued that have not finished playing.
  int QueuedNotes();

  // The number of notes the background queue holds before a music string
  // has to wait.
  static constexpr int kQueueCapacity = 32;

 private:
  struct MusicState {
    int tempo = 120;  // quarter notes a minute
    int length = 4;   // 1/n notes
    int octave = 4;
    double articulation = 7.0 / 8.0;  // the sounding part of a note
  };

  bool PlayCommands(std::string_view music, int depth);
  // Queues `seconds` of sound, of which the first `sounding` seconds at
  // `frequency` (0: silent), then lets the foreground mode wait for it.
  void Queue(double frequency, double seconds, double sounding);
  void Note(int number, double seconds);
  void StopAll();
  void DropFinished(double now);

  Console& con_;
  MusicState music_;
  bool foreground_ = true;
  double queueEnd_ = 0;      // program-clock time at which the queue runs dry
  std::deque<double> ends_;  // end times of the queued notes
  std::map<std::string, std::string, std::less<>> variables_;
};

// The frequency of note n (1-84), rounded to the nearest hertz.
int NoteFrequency(int n);

}  // namespace spin
