// The rooms' wire format: a device that applies the server's frames has the
// server's screen, pixel for pixel, at every frame of a real game; a
// keyframe gives a device that joins late the whole screen; sound events keep
// their times; what cannot be believed is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "remote/playback.h"
#include "remote/wire.h"
#include "scripted_run.h"

namespace spin {
namespace {

using testing::TempDir;

// Runs in front of the headless host and, at every look at the keyboard and
// every wait, sends the screen as a frame to a device's screen, which must
// then be the same; every few frames a device that joins from a keyframe
// must have it too.
class MirrorHost : public OutputForwardingHost {
 public:
  explicit MirrorHost(HeadlessHost& inner) : OutputForwardingHost(inner), headless_(inner) {}
  double Elapsed() override { return headless_.Elapsed(); }
  double StartTimeOfDay() override { return headless_.StartTimeOfDay(); }
  // Presenting only gathers the screen's changes in the encoder and sends nothing, so everything
  // drawn between two key reads or waits goes out as one frame.
  void Present(const Machine& machine) override { encoder.Changes(machine.screen); }
  // The frame is sent before the headless host reads a key, so the device is checked against the
  // screen as it stands when the program stops for input.
  void BeforeKeyRead(Machine& machine) override {
    Send(machine.screen);
    headless_.BeforeKeyRead(machine);
  }
  // As at a key read, the screen goes out before the wait, with the headless clock's time at that
  // moment as the frame's time.
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override {
    Send(machine.screen);
    headless_.WaitUntil(machine, until, wakeOnKey);
  }
  // A tone carries its own time inside the ToneEvent, so the separate time is 0 here, while Stop
  // and Click carry theirs in that field; each event is both kept in tones and queued in the
  // encoder for the next frame.
  void PlayTone(const ToneEvent& tone) override {
    tones.push_back({SoundEvent::Tone, tone, 0});
    encoder.Add(tones.back());
  }
  void StopSound(double at) override {
    tones.push_back({SoundEvent::Stop, {}, at});
    encoder.Add(tones.back());
  }
  void Click(double at) override {
    tones.push_back({SoundEvent::Click, {}, at});
    encoder.Add(tones.back());
  }

  // These are public so the test can read them after the run: device is built only from frames,
  // tones is what the program played, heard is what CheckFrame read back off the wire, and faults
  // gathers every mismatch instead of stopping the run.
  FrameEncoder encoder;
  Screen device;
  std::vector<SoundEvent> tones, heard;
  int frames = 0, keyframes = 0, graphicsFrames = 0;
  size_t bytes = 0;
  std::vector<std::string> faults;

 private:
  // Take returns an empty string when there is nothing to send, and such a call counts as no frame
  // and no bytes.
  void Send(const Screen& screen) {
    encoder.Changes(screen);
    const std::string frame = encoder.Take(headless_.Elapsed());
    if (frame.empty()) return;
    ++frames;
    bytes += frame.size();
    if (screen.mode == ScreenMode::Graphics) ++graphicsFrames;
    // The frame is read back as a device would read it: it must parse as a Frame, carry exactly
    // the time given to Take, and pass CheckFrame, which may change mode and appends the sound
    // events it reads to heard.
    const std::optional<ServerMessage> m = ReadServerMessage(frame);
    ScreenMode mode = device.mode;
    if (!m || m->kind != ServerMessage::Frame || m->time != headless_.Elapsed() ||
        !CheckFrame(m->frame, mode, &heard)) {
      faults.push_back("frame " + std::to_string(frames) + " is refused");
      return;
    }
    // The version is taken before applying, so that a frame carrying real changes can be seen to
    // have moved it.
    const uint64_t version = device.version;
    ApplyFrame(m->frame, device);
    // CheckFrame works on its own copy of the mode; if that copy disagrees with the mode
    // ApplyFrame left, the check and the apply read the frame differently.
    if (mode != device.mode) faults.push_back("the checked mode is not the applied one");
    if (ScreenChecksum(device) != ScreenChecksum(screen))
      faults.push_back("after frame " + std::to_string(frames) + " the device's screen differs");
    // 9 is the frame's head, an 'F' and an 8-byte time as Frame below builds it; only a frame more
    // than 25 bytes past that head is required to move the version.
    if (device.version == version && frame.size() > 9 + 25)
      faults.push_back("frame " + std::to_string(frames) + " left the version as it was");
    // On every seventh sent frame, a fresh Screen rebuilt from a keyframe alone must match the
    // server's screen; the keyframe's time is not checked.
    if (frames % 7 == 0) {
      ++keyframes;
      Screen late;  // a device that joins now
      const std::string keyframe = encoder.Keyframe(1.0);
      const std::optional<ServerMessage> k = ReadServerMessage(keyframe);
      // The late device starts in a default Screen's mode, as one that has just joined would.
      ScreenMode lateMode = late.mode;
      if (!k || !CheckFrame(k->frame, lateMode)) {
        faults.push_back("a keyframe is refused");
        return;
      }
      ApplyFrame(k->frame, late);
      if (ScreenChecksum(late) != ScreenChecksum(screen))
        faults.push_back("the keyframe after frame " + std::to_string(frames) + " differs");
    }
  }
  HeadlessHost& headless_;
};

TEST(RemoteWire, ADeviceHasTheServersScreenAtEveryFrameOfAGame) {
  TempDir dir;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  // The title, the rules' pages, the names, a round's spins, letters, a
  // guess and the wheel's palette steps, in the text and the graphics mode.
  const std::string keys =
      "Y <Enter> <Enter> <Enter> N 2 \"ANN\" <Enter> \"BOB\" <Enter> <F1> T <wait 2> <F1> S "
      "<wait 2> <F2> E <wait 2> <F5> <wait 4> <F3> \"NO SUCH ANSWER\" <Enter> <wait 3> <F6>";
  auto parsed = ParseKeyScript(keys);
  // ParseKeyScript returns either a KeyScript or something else, so a script that fails to parse
  // stops the test here.
  ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed));
  HeadlessHost headless(std::get<KeyScript>(std::move(parsed)), 43200, 7200);
  MirrorHost mirror(headless);
  Program program(mirror, dir.path());
  spin::Run(program);
  EXPECT_EQ(mirror.faults, std::vector<std::string>{});
  // Each palette step of the wheel is sent when the program waits, so a game that spins the wheel
  // in the graphics mode gives many graphics frames.
  EXPECT_GT(mirror.graphicsFrames, 100) << "the wheel's steps are frames of their own";
  EXPECT_GT(mirror.keyframes, 10);
  // Order and values must match exactly, so no event is lost, repeated or retimed on its way
  // through the encoder and CheckFrame.
  EXPECT_EQ(mirror.heard, mirror.tones) << "every sound event with its time";
  EXPECT_GT(mirror.tones.size(), 50u);
  // A palette step of the wheel is a few dozen bytes, not a picture.
  EXPECT_LT(mirror.bytes / mirror.frames, 2000u);
}

TEST(RemoteWire, AKeyframeOfTheGameScreenIsSmall) {
  TempDir dir;
  std::filesystem::copy_file(SPINWORD_STARTER_DAT, dir / "SPINWORD.DAT");
  testing::ScriptedRun run =
      testing::RunScript("N N 1 \"ANN\" <Enter>", dir.path(), Phase::AwaitCommand);
  FrameEncoder encoder;
  // A fresh encoder has never seen this screen, so its keyframe must carry the whole game screen.
  encoder.Changes(run.program->machine.screen);
  const std::string keyframe = encoder.Keyframe(0);
  EXPECT_LT(keyframe.size(), 60000u);
  Screen device;
  ScreenMode mode = device.mode;
  const std::optional<ServerMessage> m = ReadServerMessage(keyframe);
  ASSERT_TRUE(m && CheckFrame(m->frame, mode));
  ApplyFrame(m->frame, device);
  EXPECT_EQ(ScreenChecksum(device), ScreenChecksum(run.program->machine.screen));
}

// The encoder looks only where the screen marks itself written since the
// last frame, unless another reader took those marks in between: then it
// looks everywhere, and the change still reaches the device.
TEST(RemoteWire, AChangeIsSentWhetherOrNotAnotherReaderTookTheMarks) {
  // Each mode is tried with the marks left for the encoder and with the marks taken just before it
  // looks.
  for (const ScreenMode mode : {ScreenMode::Graphics, ScreenMode::Text}) {
    for (const bool otherReader : {false, true}) {
      SCOPED_TRACE(std::string(mode == ScreenMode::Text ? "text" : "graphics") +
                   (otherReader ? ", marks taken by another reader" : ""));
      Screen screen = BlankScreen(mode);
      Screen device;
      FrameEncoder encoder;
      auto send = [&] {
        encoder.Changes(screen);
        const std::string frame = encoder.Take(1.0);
        if (frame.empty()) return;
        const std::optional<ServerMessage> m = ReadServerMessage(frame);
        ASSERT_TRUE(m && m->kind == ServerMessage::Frame);
        ApplyFrame(m->frame, device);
      };
      // The first send brings the default device screen up to the blank screen, so each step below
      // checks a single change.
      send();
      for (int step = 1; step <= 3; ++step) {
        if (mode == ScreenMode::Graphics) {
          screen.Pixel(100 + step, 200) = static_cast<uint8_t>(step);
          // The mark runs from the changed pixel's coordinates to one past each, a one-pixel box.
          screen.marks.Mark(100 + step, 200, 101 + step, 201);
        } else {
          // Cell takes a one-based row and column while marks are in pixels from zero, so at step
          // 1 row 20, column 11 is marked from x = 10·kCellWidth to 11·kCellWidth and y =
          // 19·kCellHeight to 20·kCellHeight.
          screen.Cell(20, 10 + step).ch = static_cast<uint8_t>('A' + step);
          screen.marks.Mark((9 + step) * kCellWidth, 19 * kCellHeight, (10 + step) * kCellWidth,
                            20 * kCellHeight);
        }
        ++screen.version;
        // Taking the marks up to the new version leaves the encoder none to follow, so the step
        // passes only if the encoder then looks over the whole screen.
        if (otherReader) screen.marks.Take(screen.version);
        send();
        EXPECT_EQ(ScreenChecksum(device), ScreenChecksum(screen)) << "step " << step;
      }
    }
  }
}

// A frame's head, then `changes`.
std::string Frame(const std::string& changes) {
  // The time 1.5 is written as its 8 raw bytes in the host's byte order, as F64 does.
  std::string f(1, 'F');
  const double time = 1.5;
  f.append(reinterpret_cast<const char*>(&time), 8);
  return f + changes;
}
// Low byte first.
std::string U16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string F64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

TEST(RemoteWire, ChangesThatCannotBeBelievedAreRefused) {
  // An 'M' change with 1 puts the check in the graphics mode, so the changes after it are read as
  // graphics; cases without it stay in the text mode they start in.
  const std::string graphics = std::string("M") + '\x01';
  struct Case {
    const char* what;
    std::string changes;
    bool good;
  };
  // A text run is 'T', the first cell's index, a count and three bytes per cell; index 1999 is the
  // last one accepted, so a run of two from there reaches past the screen.
  const Case cases[] = {
      {"a cell", "T" + U16(0) + U16(1) + "A\x07\x01", true},
      {"the last cell", "T" + U16(1999) + U16(1) + "A\x07\x01", true},
      {"a cell past the screen",
       "T" + U16(1999) + U16(2) +
           "A\x07\x01"
           "B\x07\x01",
       false},
      {"a run of no cells", "T" + U16(5) + U16(0), false},
      {"a foreground past 15", "T" + U16(0) + U16(1) + "A\x10\x01", false},
      {"a cell cut short",
       "T" + U16(0) + U16(2) +
           "A\x07\x01"
           "B",
       false},
      {"pixels in the text mode", "P" + U16(0) + U16(0) + U16(1) + "\x01", false},
      {"pixels", graphics + "P" + U16(479) + U16(0) + U16(640) + std::string(40, '\xF3'), true},
      {"cells in the graphics mode", graphics + "T" + U16(0) + U16(1) + "A\x07\x01", false},
      {"a row past the picture", graphics + "P" + U16(480) + U16(0) + U16(1) + "\x01", false},
      {"a run past the row's end", graphics + "P" + U16(0) + U16(630) + U16(10) + "\xF1", false},
      {"runs longer than the count", graphics + "P" + U16(0) + U16(0) + U16(3) + "\x21\x01", false},
      {"runs shorter than the count", graphics + "P" + U16(0) + U16(0) + U16(3) + "\x11", false},
      {"a mode that is none", std::string("M") + '\x02', false},
      {"a palette", "L" + std::string(48, '\x3F'), true},
      {"a level past 63", "L" + std::string(47, '\x3F') + "\x40", false},
      {"a palette cut short", "L" + std::string(47, '\x3F'), false},
      {"the cursor", std::string("C\x19\x51\x01"), true},
      {"the cursor below the screen", std::string("C\x1A\x01\x01"), false},
      {"the cursor at column 0", std::string("C\x01\x00\x01", 4), false},
      {"a tone", "t" + F64(2.0) + F64(0.5) + F64(440), true},
      {"a tone without end",
       "t" + F64(2.0) + F64(std::numeric_limits<double>::infinity()) + F64(440), false},
      {"a tone at no time", "t" + F64(std::nan("")) + F64(0.5) + F64(440), false},
      {"a tone of a negative frequency", "t" + F64(2.0) + F64(0.5) + F64(-1), false},
      {"a click", "c" + F64(3.0), true},
      {"a stop at no time", "s" + F64(std::nan("")), false},
      {"a change of no kind", "Z", false},
  };
  // Every case is wrapped in the same well-formed head, so the head must always parse and only
  // CheckFrame decides.
  for (const Case& c : cases) {
    const std::optional<ServerMessage> m = ReadServerMessage(Frame(c.changes));
    ASSERT_TRUE(m) << c.what;
    ScreenMode mode = ScreenMode::Text;
    EXPECT_EQ(CheckFrame(m->frame, mode), c.good) << c.what;
  }
  // These fail as whole messages: empty, a frame head cut short, a kind that is none, a welcome
  // for seat 4, and a welcome whose text is not a seat token.
  for (const std::string& bad :
       {std::string(), std::string("F\x01\x02"), std::string("Q"),
        WelcomeMessage(4, RandomName(kSeatTokenLength)), WelcomeMessage(2, "not-a-token")}) {
    EXPECT_FALSE(ReadServerMessage(bad)) << bad;
  }
}

TEST(RemoteWire, MessagesAndNames) {
  const std::string token = RandomName(kSeatTokenLength);
  EXPECT_TRUE(IsSeatToken(token));
  // Two tokens made in a row must differ, so names are not fixed.
  EXPECT_NE(token, RandomName(kSeatTokenLength));
  EXPECT_TRUE(IsRoomCode(RandomName(kRoomCodeLength)));
  EXPECT_FALSE(IsRoomCode("ABCDEFGHIJKLMNOP")) << "small letters and digits 2-7 only";
  EXPECT_FALSE(IsRoomCode("abcdefghijklmno1"));
  // A code one letter short is refused even when every letter is allowed.
  EXPECT_FALSE(IsRoomCode("abcdefghijklmno"));

  const std::optional<ServerMessage> welcome = ReadServerMessage(WelcomeMessage(2, token));
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->kind, ServerMessage::Welcome);
  EXPECT_EQ(welcome->seat, 2);
  EXPECT_EQ(welcome->text, token);
  // A welcome takes seat 0 with no token, while a status is refused for seat 0 or for empty text.
  EXPECT_TRUE(ReadServerMessage(WelcomeMessage(0, "")));
  const std::optional<ServerMessage> status = ReadServerMessage(StatusMessage(3, "AwaitCommand"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->seat, 3);
  EXPECT_EQ(status->text, "AwaitCommand");
  EXPECT_FALSE(ReadServerMessage(StatusMessage(0, "AwaitCommand")));
  EXPECT_FALSE(ReadServerMessage(StatusMessage(1, "")));
  EXPECT_EQ(ReadServerMessage(NoticeMessage("It is ANN's turn."))->text, "It is ANN's turn.");
  EXPECT_EQ(ReadServerMessage(ClosingMessage("The server is full."))->kind, ServerMessage::Closing);

  struct Case {
    std::string text;
    std::optional<ClientMessage::Kind> kind;
    std::string token;
  };
  // A join's token must follow exactly one space and be whole; a key's text must be printable and
  // at most 40 characters; an overlong line of 600 characters is refused.
  const Case cases[] = {
      {OpenMessage(), ClientMessage::Open, ""},
      {JoinMessage(""), ClientMessage::Join, ""},
      {JoinMessage(token), ClientMessage::Join, token},
      {"join " + token.substr(1), std::nullopt, ""},
      {"join  " + token, std::nullopt, ""},
      {KeyMessage("A"), ClientMessage::Key, "A"},
      {KeyMessage("<F1>"), ClientMessage::Key, "<F1>"},
      {"key ", std::nullopt, ""},
      {"key \x01", std::nullopt, ""},
      {"key " + std::string(41, 'A'), std::nullopt, ""},
      {"open ", std::nullopt, ""},
      {"hello", std::nullopt, ""},
      {std::string(600, 'k'), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<ClientMessage> m = ReadClientMessage(c.text);
    ASSERT_EQ(m.has_value(), c.kind.has_value()) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->kind, *c.kind) << c.text;
    EXPECT_EQ(m->token, c.token) << c.text;
  }
}

// Frames that come unevenly are shown as evenly as they were made, a fixed
// delay behind; one that comes late moves the rest on with it.
TEST(RemotePlayback, ShowsFramesEvenlyAFixedDelayBehind) {
  Playback playback(ScreenMode::Text);
  std::vector<SoundEvent> sounds;
  // Frames are added with the server's time and the device's arrival time; they are due at the
  // first arrival plus the gap in server time plus this delay.
  const double d = Playback::kDelaySeconds;
  const std::string click = "c" + F64(0.05);
  const std::string cell = "T" + U16(0) + U16(1) + "A\x07\x01";
  ASSERT_TRUE(playback.Add(0.00, cell, 10.0, sounds));
  // Arriving at 10.0 with the first, this frame is still due 0.04 s after it, at 10.04 + d; the
  // click at server time 0.05 becomes 10.05 + d the same way.
  ASSERT_TRUE(playback.Add(0.04, click, 10.0, sounds));  // came with the first: bunched
  ASSERT_TRUE(playback.Add(0.08, cell, 10.07, sounds));
  EXPECT_DOUBLE_EQ(playback.NextDue(), 10.0 + d);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_DOUBLE_EQ(sounds[0].at, 10.05 + d) << "a sound keeps its time on the device's clock";
  Screen screen;
  // ApplyDue returns false and applies nothing before the next frame is due.
  EXPECT_FALSE(playback.ApplyDue(10.0 + d - 0.001, screen));
  EXPECT_TRUE(playback.ApplyDue(10.0 + d, screen));
  EXPECT_EQ(screen.Cell(1, 1).ch, 'A');
  EXPECT_DOUBLE_EQ(playback.NextDue(), 10.04 + d);
  EXPECT_TRUE(playback.ApplyDue(10.04 + d, screen));
  EXPECT_DOUBLE_EQ(playback.NextDue(), 10.08 + d);
  EXPECT_TRUE(playback.ApplyDue(10.5, screen));
  // With every frame shown, kForever is returned as the next due time.
  EXPECT_EQ(playback.NextDue(), kForever);
  // Late by 0.4 s: shown at once, and the next one 0.04 s after it.
  ASSERT_TRUE(playback.Add(0.12, cell, 10.64, sounds));
  EXPECT_DOUBLE_EQ(playback.NextDue(), 10.64);
  ASSERT_TRUE(playback.Add(0.16, cell, 10.64, sounds));
  playback.ApplyDue(10.64, screen);
  EXPECT_DOUBLE_EQ(playback.NextDue(), 10.68);
  // A frame that cannot be believed is not kept.
  EXPECT_FALSE(playback.Add(0.2, "Z", 10.7, sounds));
  playback.ApplyDue(11, screen);
  EXPECT_EQ(playback.NextDue(), kForever);
}

}  // namespace
}  // namespace spin
