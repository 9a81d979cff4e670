// The game screen as a game start leaves it, and the sound of that start:
// the flourish's clicks and the ding, read back from the WAV.
#include "screens/game/game_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>

#include "recording_host.h"
#include "screens/game/wheel.h"
#include "scripted_run.h"
#include "sound_check.h"

namespace spin {
namespace {

using spin::testing::ReadWav;
using spin::testing::RecordedProgram;
using spin::testing::RunScript;
using spin::testing::ScriptedRun;
using spin::testing::Sounding;
using spin::testing::Soundings;
using spin::testing::TempDir;

constexpr const char* kStartScript = "N N 1 \"ANN\" <Enter>";

// One game start up to the round set-up, shared by the tests of this file.
class GameStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    spin::testing::WritePuzzleFile(*dir_ / "SPINWORD.DAT", {{"PHRASE", "HELLO WORLD"}});
    run_ = std::make_unique<ScriptedRun>(RunScript(kStartScript, dir_->path(), Phase::RoundSetup));
  }
  static void TearDownTestSuite() {
    run_.reset();
    dir_.reset();
  }
  static const Screen& screen() { return run_->program->machine.screen; }
  static int At(int x, int y) { return screen().Pixel(x, y); }
  // The colour of the pixel `radius` from the centre at `degrees`
  // counterclockwise from straight up.
  static int AtPolar(double degrees, double radius) {
    const double a = degrees * std::numbers::pi / 180;
    return At(static_cast<int>(std::floor(kWheelCentreX + 0.5 - radius * std::sin(a))),
              static_cast<int>(std::floor(kWheelCentreY + 0.5 - radius * std::cos(a))));
  }
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<ScriptedRun> run_;
};

TEST_F(GameStartTest, TextsStandAtTheirRowsAndColumns) {
  ASSERT_EQ(run_->status, 0);
  EXPECT_EQ(run_->Phase(), "RoundSetup");
  struct Case {
    int row, col;
    const char* text;
  } cases[] = {
      {2, 14, " Player 1 "},           {2, 36, " Player 2 "},
      {2, 58, " Player 3 "},           {3, 14, "       $0 "},
      {3, 36, "       $0 "},           {3, 58, "       $0 "},
      {14, 36, " SPINWORD "},          {12, 2, " [F1]: Spin Wheel   "},
      {13, 2, " [F2]: Buy a Vowel  "}, {14, 2, " [F3]: Guess Answer?"},
      {15, 2, " [F4]: Toggle Sound "}, {16, 2, " [F5]: SubTotals    "},
      {17, 2, " [F6]: Quit         "}, {29, 74, "V.1.70"},
  };
  for (const Case& c : cases) {
    // Cells of blanks read back as blanks; the rest of the table reads as
    // solid blocks, so compare exactly the cells of the item.
    std::string row = run_->Row(c.row);
    row.resize(400, ' ');
    std::string cells;
    for (int col = 1, byte = 0; col < c.col + static_cast<int>(strlen(c.text)); ++col) {
      // Solid blocks are three bytes in UTF-8; the texts here are ASCII.
      const int len = (static_cast<unsigned char>(row[byte]) >= 0x80) ? 3 : 1;
      if (col >= c.col) cells += row.substr(byte, len);
      byte += len;
    }
    EXPECT_EQ(cells, c.text) << "row " << c.row << " col " << c.col;
  }
  EXPECT_EQ(screen().cursorRow, 29);
  EXPECT_EQ(screen().cursorCol, 80);
  EXPECT_EQ(screen().fg, 14);
  EXPECT_EQ(screen().palette.colors, PackedPaletteFrame(1));
}

TEST_F(GameStartTest, TheTableCoversRowsOneToTwentyThree) {
  for (int x : {0, 20, 300, 620, 639}) {
    EXPECT_EQ(At(x, 366), 2) << x;  // the table reaches the screen's right edge
    EXPECT_EQ(At(x, 367), 0) << x;  // rows 24-30 stay black
    EXPECT_EQ(At(x, 420), 0) << x;
  }
  // No beam leaked into the table around it.
  for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{20, 20},
                                                                {620, 20},
                                                                {20, 300},
                                                                {620, 300},
                                                                {320, 365},
                                                                {60, 100},
                                                                {600, 100},
                                                                {200, 2},
                                                                {440, 2}})
    EXPECT_EQ(At(x, y), 2) << x << "," << y;
}

TEST_F(GameStartTest, BeamsFanOutAboveTheWheel) {
  struct Case {
    int x, y, color;
  } cases[] = {
      {540, 60, 8},         {550, 70, 8},  {450, 10, 8},   // right, blue
      {320, 60, 13},        {210, 10, 13}, {430, 10, 13},  // centre, yellow
      {100, 60, 11},        {90, 70, 11},  {190, 10, 11},  // left, red
      {320, 216 - 146, 13},                                // just outside the rim
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST_F(GameStartTest, TheWheelHasItsRimHubAndTwentyFourWedges) {
  // Wedge k, 7 + 15k degrees from straight up, has colour 3 + (k mod 5).
  for (int k = 0; k < 24; ++k)
    for (double radius : {62.0, 100.0, 135.0})
      EXPECT_EQ(AtPolar(7 + 15 * k, radius), 3 + k % 5) << k;
  // Spokes every 15 degrees, counted from pointing right.
  for (int a = 0; a < 360; a += 15) {
    const double r = a * std::numbers::pi / 180;
    const int x = static_cast<int>(kWheelCentreX + 0.5 + 100 * std::cos(r));
    const int y = static_cast<int>(kWheelCentreY + 0.5 - 100 * std::sin(r));
    bool spoke = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) spoke |= At(x + dx, y + dy) == 2;
    EXPECT_TRUE(spoke) << a;
  }
  // Rings by radius, from the hub out.
  const std::map<int, int> rings = {{53, 0},  {54, 2},  {55, 0},  {56, 2},
                                    {140, 2}, {142, 1}, {143, 3}, {144, 1}};
  for (int y = kWheelCentreY - 146; y <= kWheelCentreY + 146; ++y)
    for (int x = kWheelCentreX - 146; x <= kWheelCentreX + 146; ++x) {
      const double d = std::hypot(x - kWheelCentreX, y - kWheelCentreY);
      const bool hubText = y >= 208 && y <= 223 && x >= 280 && x <= 359;
      if (auto ring = rings.find(static_cast<int>(std::lround(d))); ring != rings.end()) {
        ASSERT_EQ(At(x, y), ring->second) << x << "," << y;
      } else if (d < 52.5 && !hubText) {
        ASSERT_EQ(At(x, y), 2) << x << "," << y;  // the green hub
      }
    }
}

TEST_F(GameStartTest, TheSetUpPauseIsShort) {
  RecordedProgram rp;
  rp.host.now = 1.0;
  PrepareGameScreen(rp.p);
  EXPECT_DOUBLE_EQ(rp.host.now, 1.0 + kSettingUpPauseSeconds);
  EXPECT_TRUE(rp.host.clicks.empty());
  EXPECT_EQ(rp.p.machine.screen.palette.colors, PackedPaletteFrame(1));
}

TEST_F(GameStartTest, ANewGameDrawsTheSameScreenWhateverTheDrawingStateLeft) {
  // The turn angle and drawing colour outlive each drawing string; a game's
  // message boxes and spins leave them changed before the next game's screen.
  RecordedProgram rp;
  PrepareGameScreen(rp.p);
  const std::vector<uint8_t> first = rp.p.machine.screen.pixels;
  rp.p.con.Color(14);
  rp.p.gfx.Pset(400, 366);
  rp.p.gfx.Draw("A0C2U20R248D20L248BE7P2,2");
  rp.p.gfx.Draw("TA135C9");
  SpinWheel(rp.p, 20);
  PrepareGameScreen(rp.p);
  EXPECT_TRUE(rp.p.machine.screen.pixels == first);
  EXPECT_TRUE(rp.p.machine.screen.pixels == screen().pixels);
}

TEST_F(GameStartTest, TheStartSoundsThirtyClicksThenTheDing) {
  const auto file = *dir_ / "start.wav";
  ASSERT_EQ(WriteWav(run_->host->Synth(), run_->host->Elapsed(), file), "");
  int rate = 0;
  const std::vector<int16_t> samples = ReadWav(file, rate);
  ASSERT_EQ(rate, 44100);
  const std::vector<Sounding> sounds = Soundings(samples, rate);
  ASSERT_EQ(sounds.size(), 34u);
  for (int k = 0; k < 30; ++k) {
    EXPECT_LT(sounds[k].length, 0.002) << "click " << k;  // a tick, not a tone
    if (k > 0) {
      EXPECT_NEAR(sounds[k].start - sounds[k - 1].start, kWheelStepSeconds, 0.0002) << k;
    }
  }
  // The ding, "L32N50N60N70N70": 1/32 notes of 1/16 s, sounding 7/8 of it.
  const double hertz[] = {1109, 1976, 3520, 3520};
  for (int n = 0; n < 4; ++n) {
    const Sounding& note = sounds[30 + n];
    EXPECT_NEAR(note.length, 1.0 / 16 * 7 / 8, 0.001) << "note " << n;
    EXPECT_NEAR(note.frequency, hertz[n], hertz[n] * 0.005) << "note " << n;
    if (n > 0) {
      EXPECT_NEAR(note.start - sounds[29 + n].start, 1.0 / 16, 0.0005) << "note " << n;
    }
  }
  EXPECT_GT(sounds[30].start, sounds[29].start);
}

}  // namespace
}  // namespace spin
