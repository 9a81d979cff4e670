// The music-string interpreter and the tone operation: pitches, lengths and
// articulation, the background queue, references, the click, malformed
// strings.
#include <gtest/gtest.h>

#include "recording_host.h"

namespace spin {
namespace {

using testing::RecordedProgram;

// Gives each test a fresh program and the host that records it: every tone played, with its start,
// duration and frequency, each stop and click, and a clock `now` that moves only when the sound
// makes the program wait, or when a test sets it.
class MusicTest : public ::testing::Test {
 protected:
  Sound& sound() { return rp_.p.sound; }
  testing::RecordingHost& host() { return rp_.host; }
  RecordedProgram rp_;
};

// Each note is checked twice: through NoteFrequency, and as the one tone a short L64 note sends to
// the host.
TEST_F(MusicTest, NoteFrequenciesFollowTheTable) {
  struct Case {
    int note;
    int hertz;
  } cases[] = {{1, 65},    {50, 1109}, {84, 7902}, {49, 1047},
               {60, 1976}, {70, 3520}, {58, 1760}, {12, 123}};
  for (const Case& c : cases) {
    EXPECT_EQ(NoteFrequency(c.note), c.hertz) << c.note;
    host().tones.clear();
    ASSERT_TRUE(sound().Play("L64N" + std::to_string(c.note)));
    ASSERT_EQ(host().tones.size(), 1u);
    EXPECT_EQ(host().tones[0].frequency, c.hertz) << c.note;
  }
}

TEST_F(MusicTest, NoteLengthsAndArticulation) {
  struct Case {
    const char* music;
    double seconds;  // the whole note, which the foreground mode waits for
    double frequency;
  } cases[] = {
      {"L4N1", 0.5, 65},          {"L8N20", 0.25, 196},   {"L32N50", 1.0 / 16, 1109},
      {"L64N84", 1.0 / 32, 7902}, {"L4C", 0.5, 1047},     {"C8", 0.25, 1047},
      {"L4C.", 0.75, 1047},       {"O2D#", 0.5, 311},     {"O4E-", 0.5, 1245},
      {"O3B+", 0.5, 1047},        {"L16>C", 0.125, 2093}, {"MF L 6 4 N 8 4", 1.0 / 32, 7902},
  };
  // Settings carry over from one Play to the next, so each case first resets the mode, octave,
  // length and tempo. At T120 an L4 note lasts 0.5 s, a dot adds half (L4C. is 0.75 s), and normal
  // articulation sounds 7/8 of that (0.65625 s).
  for (const Case& c : cases) {
    sound().Play("MFMNO4L4T120");
    host().tones.clear();
    const double start = host().now;
    ASSERT_TRUE(sound().Play(c.music)) << c.music;
    EXPECT_DOUBLE_EQ(host().now - start, c.seconds) << c.music;
    ASSERT_EQ(host().tones.size(), 1u) << c.music;
    EXPECT_DOUBLE_EQ(host().tones[0].start, start) << c.music;
    EXPECT_DOUBLE_EQ(host().tones[0].duration, c.seconds * 7 / 8) << c.music;
    EXPECT_EQ(host().tones[0].frequency, c.frequency) << c.music;
  }
}

// N0 is a rest: the clock moves on by the L64 length, 1/32 s, and no tone is added.
TEST_F(MusicTest, TheDescendingRunTextPlaysANoteOrARest) {
  // "L64N" and the decimal text of a number, its sign blank included.
  ASSERT_TRUE(sound().Play("MF"));
  ASSERT_TRUE(sound().Play("L64N" + DecimalText(84L)));
  ASSERT_EQ(host().tones.size(), 1u);
  EXPECT_EQ(host().tones[0].frequency, 7902);
  EXPECT_DOUBLE_EQ(host().tones[0].duration, 1.0 / 32 * 7 / 8);
  const double start = host().now;
  ASSERT_TRUE(sound().Play("L64N" + DecimalText(0L)));
  EXPECT_EQ(host().tones.size(), 1u);  // a rest
  EXPECT_DOUBLE_EQ(host().now - start, 1.0 / 32);
}

// The two L8 notes and the P8 rest between them each take 0.25 s, so the second note starts 0.5 s
// after the first and the clock ends at 0.75.
TEST_F(MusicTest, RestsTakeTimeWithoutSound) {
  ASSERT_TRUE(sound().Play("MFL8DP8D"));
  ASSERT_EQ(host().tones.size(), 2u);
  EXPECT_DOUBLE_EQ(host().tones[1].start - host().tones[0].start, 0.5);
  EXPECT_DOUBLE_EQ(host().now, 0.75);
}

// Each L32 note takes 1/16 s, so the queue runs to 0.25 s. By 0.1 s the first note has ended,
// leaving three queued.
TEST_F(MusicTest, BackgroundNotesPlayWhileTheProgramGoesOn) {
  ASSERT_TRUE(sound().Play("MBL32N50N60N70N70"));
  EXPECT_EQ(host().now, 0);  // the call did not wait
  ASSERT_EQ(host().tones.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(host().tones[i].start, i / 16.0);
  EXPECT_EQ(sound().QueuedNotes(), 4);
  host().now = 0.1;
  EXPECT_EQ(sound().QueuedNotes(), 3);
  // A string played later joins the end of the queue.
  ASSERT_TRUE(sound().Play("N1"));
  EXPECT_DOUBLE_EQ(host().tones[4].start, 0.25);
  // The foreground mode waits for the queue and then its own note.
  ASSERT_TRUE(sound().Play("MFN1"));
  EXPECT_DOUBLE_EQ(host().tones[5].start, 0.25 + 1.0 / 16);
  EXPECT_DOUBLE_EQ(host().now, 0.25 + 2.0 / 16);
}

// At L64 each note takes 1/32 s; the call returns only once the queue is down to its capacity,
// here after 8 notes, 0.25 s.
TEST_F(MusicTest, AFullQueueMakesTheCallWait) {
  const int extra = 8;
  std::string music = "MBL64";
  for (int i = 0; i < Sound::kQueueCapacity + extra; ++i) music += "N30";
  ASSERT_TRUE(sound().Play(music));
  // It waited for the first `extra` notes to play, no longer.
  EXPECT_DOUBLE_EQ(host().now, extra / 32.0);
  EXPECT_EQ(sound().QueuedNotes(), Sound::kQueueCapacity);
  EXPECT_EQ(host().tones.size(), static_cast<size_t>(Sound::kQueueCapacity + extra));
}

// A reference is X, a name and a semicolon. TWICE plays DING's four notes twice, so there are 12
// tones in all, each of 1/16 s, 0.75 s of playing.
TEST_F(MusicTest, StringReferencesPlayTheirText) {
  sound().SetMusicVariable("DING", "L32N50N60N70N70");
  sound().SetMusicVariable("TWICE", "XDING;XDING;");
  ASSERT_TRUE(sound().Play("MF"));
  ASSERT_TRUE(sound().Play("X DING;"));
  EXPECT_EQ(host().tones.size(), 4u);
  ASSERT_TRUE(sound().Play("XTWICE;"));
  EXPECT_EQ(host().tones.size(), 12u);
  EXPECT_DOUBLE_EQ(host().now, 12.0 / 16);
}

// A tone's length is in clock ticks, 18.2 to the second: 18.2 ticks make 1 s and 9.1 make 0.5 s.
TEST_F(MusicTest, TonesCountInClockTicks) {
  ASSERT_TRUE(sound().Play("MF"));
  ASSERT_TRUE(sound().Tone(440, 18.2));
  EXPECT_DOUBLE_EQ(host().now, 1.0);
  ASSERT_EQ(host().tones.size(), 1u);
  EXPECT_DOUBLE_EQ(host().tones[0].duration, 1.0);  // a tone sounds its whole length
  ASSERT_TRUE(sound().Tone(kSilentFrequency, 9.1));
  EXPECT_EQ(host().tones.size(), 1u);  // inaudible, but it takes its time
  EXPECT_DOUBLE_EQ(host().now, 1.5);
  EXPECT_FALSE(sound().Tone(36, 1));
  EXPECT_FALSE(sound().Tone(440, -1));
}

// At 0.6 s the second of three 0.5 s notes is sounding; a zero length stops it and empties the
// queue.
TEST_F(MusicTest, DurationZeroStopsWhatIsSounding) {
  ASSERT_TRUE(sound().Play("MBL4N1N1N1"));
  host().now = 0.6;
  ASSERT_TRUE(sound().Tone(1000, 0));
  ASSERT_EQ(host().stops.size(), 1u);
  EXPECT_DOUBLE_EQ(host().stops[0], 0.6);
  EXPECT_EQ(sound().QueuedNotes(), 0);
  ASSERT_TRUE(sound().Play("N1"));  // the queue starts afresh
  EXPECT_DOUBLE_EQ(host().tones.back().start, 0.6);
}

// The click records itself and a stop at 0.1 s and empties the queue, while the clock stays where
// it was.
TEST_F(MusicTest, TheClickTakesNoTimeAndStopsTheSound) {
  ASSERT_TRUE(sound().Play("MBL4N1"));
  host().now = 0.1;
  sound().Click();
  EXPECT_DOUBLE_EQ(host().now, 0.1);
  ASSERT_EQ(host().clicks.size(), 1u);
  EXPECT_DOUBLE_EQ(host().clicks[0], 0.1);
  ASSERT_EQ(host().stops.size(), 1u);
  EXPECT_EQ(sound().QueuedNotes(), 0);
}

// LOOP refers to itself, so playing it is refused. Each string is refused as a whole, with Play
// returning false.
TEST_F(MusicTest, MalformedStringsAreRefusedSafely) {
  sound().SetMusicVariable("LOOP", "XLOOP;");
  const char* cases[] = {"L0",     "L65",    "L",    "N85",  "N-1", "P0",          "P65",
                         "O7",     "T31",    "T256", "MZ",   "M",   "Q",           "X",
                         "XNONE;", "XLOOP;", "O0C-", "O6B#", "C65", "N99999999999"};
  for (const char* c : cases) EXPECT_FALSE(sound().Play(c)) << c;
  // What came before the fault plays; the rest is skipped.
  host().tones.clear();
  // Q is no command: the first N1 sounds before it is reached, and the N1 after it never plays.
  EXPECT_FALSE(sound().Play("MFL64N1QN1"));
  EXPECT_EQ(host().tones.size(), 1u);
}

}  // namespace
}  // namespace spin
