// Waiting costs nothing: every wait sleeps until a key or its next deadline,
// and the screen counts as changed only when a cell or a pixel did.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "game_table.h"
#include "machine/host.h"
#include "machine/render.h"
#include "recording_host.h"
#include "remote/wire.h"
#include "screens/game/board.h"

namespace spin {
namespace {

using testing::PlayFrom;
using testing::RecordedProgram;
using testing::TableSetup;
using testing::TempDir;

// A headless host that counts how often the program went to sleep, and how
// often it did so with a screen that had changed since the last time.
class CountingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void WaitUntil(Machine& machine, double until, bool wakeOnKey) override {
    if (Elapsed() >= from) {
      ++sleeps;
      if (machine.screen.version != lastVersion) ++changedScreens;
    }
    lastVersion = machine.screen.version;
    HeadlessHost::WaitUntil(machine, until, wakeOnKey);
  }
  double from = 0;  // count from this time on
  int sleeps = 0;
  int changedScreens = 0;
  uint64_t lastVersion = 0;
};

struct Counted {
  int sleeps, changedScreens;
};

// Runs `script` from `from` on a laid-out round, counting from when the
// round's set-up is done.
Counted CountWaits(Phase from, const std::string& script, std::function<void(Program&)> prepare) {
  TempDir dir;
  testing::WritePuzzleFile(dir / "SPINWORD.DAT", {{"PHRASE", "HELLO WORLD"}});
  auto parsed = ParseKeyScript(script);
  CountingHost host(std::get<KeyScript>(std::move(parsed)), 43200, 7200);
  Program p(host, dir.path());
  EXPECT_EQ(testing::Words(p.puzzles.Open(p.PuzzlePath())), "");
  p.puzzleCount = p.puzzles.CountPuzzles();
  AttachCommandKeys(p);
  PrepareGameScreen(p);
  StepRoundSetup(p);
  if (prepare) prepare(p);
  host.from = host.Elapsed();
  host.lastVersion = p.machine.screen.version;
  p.phase = from;
  Run(p);
  return {host.sleeps, host.changedScreens};
}

TEST(Waiting, AWaitForACommandSleepsUntilTheKey) {
  // A minute at the wait for a command, then F6: one sleep, not a poll.
  const Counted c = CountWaits(Phase::AwaitCommand, "<wait 60> <F6>", {});
  EXPECT_LE(c.sleeps, 2);
}

TEST(Waiting, TheLetterPromptWakesOncePerSecondOfItsCountdown) {
  const Counted c =
      CountWaits(Phase::LetterPrompt, "<wait 30>", [](Program& p) { p.game.landedValue = 500; });
  // Fifteen ticks of the countdown and the end of the time; then the lost
  // turn's pause and the wait for the next command.
  EXPECT_GE(c.sleeps, 16);
  EXPECT_LE(c.sleeps, 24);
  EXPECT_LE(c.changedScreens, c.sleeps);
}

TEST(Waiting, AnEventOnWithoutAHandlerDoesNotWakeTheWait) {
  // F7 is switched on with nothing attached: pressing it takes the key and
  // does nothing, and the title question goes on sleeping.
  TempDir dir;
  auto run = testing::RunScript("<wait 30> <F7> <wait 30> N", dir.path(), Phase::EditorPrompt,
                                Phase::ProgramStart, 43200,
                                [](Program& p) { p.con.SetTrap(7, TrapState::On); });
  EXPECT_EQ(run.Phase(), "EditorPrompt");
  EXPECT_DOUBLE_EQ(run.host->Elapsed(), 60);
  EXPECT_TRUE(run.program->machine.keyboard.buffer.empty());
}

TEST(Waiting, AShownScreenSleepsToTheDeadlineTheSoundOrTheBlink) {
  // The window and the browser sleep alike.
  Screen quiet;  // the text mode without a cursor
  Screen text;
  text.cursorVisible = true;
  Screen graphics = text;
  graphics.mode = ScreenMode::Graphics;  // no cursor is drawn there
  const double blink = 16.0 / 70.0;
  struct Case {
    const Screen* screen;
    double now, until, sound, wake;
  } cases[] = {
      {&quiet, 0, 5, kForever, 5},
      {&quiet, 0, kForever, 2, 2},
      {&quiet, 0, 5, 2, 2},
      {&quiet, 0, kForever, kForever, kForever},
      {&text, 0, kForever, kForever, blink},
      {&text, 0, 0.1, kForever, 0.1},
      {&text, 1.0, kForever, 1.2, 5 * blink},
      {&graphics, 0, kForever, kForever, kForever},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(NextWake(*c.screen, c.now, c.until, c.sound), c.wake)
        << c.now << " " << c.until << " " << c.sound;

  struct Sleep {
    double now, wake;
    int ms;
  } sleeps[] = {
      {0, kForever, -1},   // no timer: only a key wakes it
      {0, 0.0101, 11},     // rounded up, never early
      {2, 2.5, 500},       // whole milliseconds as they are
      {1, 1, 1},           // a deadline that is due still sleeps a little
      {1, 0.5, 1},         // and one just missed
      {0, 1e12, INT_MAX},  // a far deadline as far as a timer goes
  };
  for (const Sleep& s : sleeps)
    EXPECT_EQ(SleepMilliseconds(s.now, s.wake), s.ms) << s.now << " " << s.wake;
}

TEST(Screen, PrintingOrDrawingWhatIsThereChangesNothing) {
  RecordedProgram rp;
  Program& p = rp.p;
  p.con.Color(14);
  auto changes = [&](const std::function<void()>& work) {
    const uint64_t before = p.machine.screen.version;
    work();
    return p.machine.screen.version - before;
  };
  EXPECT_GT(changes([&] { p.con.PrintAt(16, 66, " 15 "); }), 0u);
  EXPECT_EQ(changes([&] { p.con.PrintAt(16, 66, " 15 "); }), 0u);
  EXPECT_GT(changes([&] { p.con.PrintAt(16, 66, " 14 "); }), 0u);
  EXPECT_GT(changes([&] { p.gfx.FilledBox(0, 0, 100, 100, 2); }), 0u);
  EXPECT_EQ(changes([&] { p.gfx.FilledBox(10, 10, 50, 50, 2); }), 0u);
  EXPECT_EQ(changes([&] { p.gfx.ApplyPalette(p.machine.screen.palette.colors); }), 0u);
  // In the graphics mode the cursor is not shown: moving it changes nothing.
  EXPECT_EQ(changes([&] { p.con.Locate(3, 3); }), 0u);
  p.con.SetScreenMode(ScreenMode::Text);
  p.con.ShowCursor(true);
  EXPECT_GT(changes([&] { p.con.Locate(5, 5); }), 0u);
  EXPECT_EQ(changes([&] { p.con.Locate(5, 5); }), 0u);
}

// The part of the picture a window draws again after a change.
TEST(Screen, OnlyTheChangedAreaIsDrawnAgain) {
  RecordedProgram rp;
  Program& p = rp.p;
  p.con.Color(14);
  Screen before = p.machine.screen;
  EXPECT_EQ(ChangedArea(p.machine.screen, before), std::nullopt);
  auto within = [](const PixelArea& a, const PixelArea& b) {
    return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1 && a.x0 < a.x1 &&
           a.y0 < a.y1;
  };
  p.con.PrintAt(16, 66, " 14 ");  // the countdown: pixels of the cells of "14" (66-67)
  std::optional<PixelArea> digits = ChangedArea(p.machine.screen, before);
  ASSERT_TRUE(digits);
  EXPECT_TRUE(within(*digits, PixelArea{8 * 66, 16 * 15, 8 * 68, 16 * 16}));
  p.gfx.Pset(10, 470);
  EXPECT_EQ(ChangedArea(p.machine.screen, before), (PixelArea{10, digits->y0, digits->x1, 471}));
  const PixelArea drawn{10, digits->y0, digits->x1, 471};
  before = p.machine.screen;
  // A palette step recolours the pixels of the colours it changes: here the
  // digits and the point, not the black around them.
  ApplyPaletteFrame(p, 2);
  EXPECT_EQ(ChangedArea(p.machine.screen, before), drawn);
  before = p.machine.screen;
  std::array<PackedColor, 16> colors = p.machine.screen.palette.colors;
  colors[9] = PackColor(1, 2, 3);  // a colour nothing is drawn in
  p.gfx.ApplyPalette(colors);
  EXPECT_EQ(ChangedArea(p.machine.screen, before), std::nullopt);
  colors[0] = PackColor(1, 2, 3);  // the background
  p.gfx.ApplyPalette(colors);
  EXPECT_EQ(ChangedArea(p.machine.screen, before), (PixelArea{0, 0, 640, 480}));

  p.con.SetScreenMode(ScreenMode::Text);
  p.con.ShowCursor(true);
  p.con.Locate(2, 3);
  before = p.machine.screen;
  p.con.Locate(2, 5);  // the cursor moves: its old cell and its new one
  EXPECT_EQ(ChangedArea(p.machine.screen, before), (PixelArea{16, 16, 40, 32}));
  before = p.machine.screen;
  p.con.Print("A");
  EXPECT_EQ(ChangedArea(p.machine.screen, before), (PixelArea{32, 16, 48, 32}));
}

// Drawn again piece by piece, the picture stays what a whole drawing of the
// screen would be, cursor and all.
TEST(Screen, APictureKeptUpToDateEqualsOneDrawnWhole) {
  RecordedProgram rp;
  Program& p = rp.p;
  ShownPicture picture;
  const std::function<void()> changes[] = {
      [&] { p.con.Color(14); },
      [&] { p.con.PrintAt(16, 66, " 15 "); },
      [&] { p.con.PrintAt(16, 66, " 9 "); },
      [&] { p.gfx.FilledBox(0, 346, 248, 366, 2); },
      [&] { ApplyPaletteFrame(p, 3); },
      [&] { p.con.SetScreenMode(ScreenMode::Text); },
      [&] { p.con.ShowCursor(true); },
      [&] { p.con.PrintAt(5, 10, "HELLO"); },
      [&] { p.con.Locate(2, 2); },
      [&] { p.con.ShowCursor(false); },
  };
  for (const auto& change : changes) {
    change();
    for (bool cursorOn : {true, false, true}) {
      picture.Update(p.machine.screen, cursorOn);
      EXPECT_TRUE(picture.image().rgb == RenderScreen(p.machine.screen, cursorOn).rgb);
    }
  }
  // Nothing changed: nothing to draw.
  EXPECT_EQ(picture.Update(p.machine.screen, true), std::nullopt);
}

// Every way of writing the screen marks what it writes: a picture kept up to
// date from the marks alone is the screen drawn afresh after each one, and so
// are a device's picture of the screen sent to it and a second picture of the
// same screen, which finds the marks taken by the first.
TEST(Screen, EveryWayOfDrawingIsSeenByAPictureKeptFromTheMarks) {
  RecordedProgram rp;
  Program& p = rp.p;
  struct Drawing {
    const char* what;
    std::function<void()> draw;
  };
  const Drawing drawings[] = {
      {"a point", [&] { p.gfx.Pset(600, 20, 4); }},
      {"a line", [&] { p.gfx.Line(10, 100, 200, 140, 5); }},
      {"a box", [&] { p.gfx.Box(300, 300, 340, 330, 6); }},
      {"a filled box", [&] { p.gfx.FilledBox(400, 10, 460, 40, 2); }},
      {"a circle", [&] { p.gfx.Circle(500, 400, 30, 9); }},
      {"a fill inside the circle", [&] { p.gfx.Paint(500, 400, 3, 9); }},
      {"a drawing string", [&] { p.gfx.Draw("BM100,300C12R40D20"); }},
      {"a text on the graphics screen", [&] { p.con.PrintAt(20, 30, "SPIN"); }},
      {"the graphics screen scrolled",
       [&] {
         p.con.PrintAt(30, 1, "LAST ROW");
         p.con.NewLine();
       }},
      {"the graphics screen cleared", [&] { p.con.Cls(); }},
      {"the text mode", [&] { p.con.SetScreenMode(ScreenMode::Text); }},
      {"a text", [&] { p.con.PrintAt(7, 12, "WORD"); }},
      {"the text scrolled",
       [&] {
         p.con.PrintAt(25, 1, "BOTTOM");
         p.con.NewLine();
       }},
      {"the text cleared", [&] { p.con.Cls(); }},
      {"the graphics mode again", [&] { p.con.SetScreenMode(ScreenMode::Graphics); }},
      {"a point after the mode", [&] { p.gfx.Pset(7, 7, 14); }},
  };
  const Screen& screen = p.machine.screen;
  ShownPicture picture, second, ofDevice;
  FrameEncoder encoder;
  Screen device;
  for (const Drawing& drawing : drawings) {
    SCOPED_TRACE(drawing.what);
    drawing.draw();
    const std::vector<uint8_t> afresh = RenderScreen(screen, false).rgb;
    picture.Update(screen, false);
    EXPECT_TRUE(picture.image().rgb == afresh);
    second.Update(screen, false);
    EXPECT_TRUE(second.image().rgb == afresh);
    encoder.Changes(screen);
    if (const std::optional<ServerMessage> m = ReadServerMessage(encoder.Take(0)))
      ApplyFrame(m->frame, device);
    ofDevice.Update(device, false);
    EXPECT_TRUE(ofDevice.image().rgb == afresh);
  }
}

}  // namespace
}  // namespace spin
