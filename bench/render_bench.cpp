// What a frame of the window costs without the window: bringing the shown
// picture up to a spin's palette step (finding the recoloured pixels and
// rendering them), and scaling a step's region or the whole picture into a
// window's pixels at 1x, at 2x and blended in fullscreen.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_host.h"
#include "frontends/window/window_surface.h"
#include "machine/render.h"
#include "program/program.h"
#include "screens/game/game_screen.h"
#include "screens/game/palette_frames.h"
#include "screens/game/wheel.h"
#include "screens/game/wheel_table.h"

namespace spin {
namespace {

// The game screen, and the next step of a spin: a palette frame and the
// hub's value.
struct Spin {
  BenchHost host;
  Program p{host, "."};
  int step = 0;
  Spin() { PrepareGameScreen(p); }
  void Step() {
    ++step;
    ApplyPaletteFrame(p, step % kPaletteFrames + 1);
    p.con.Locate(14, 36);
    p.con.Print(HubText(WheelValue(1, step % kWedges + 1)));
  }
};

void BM_PaletteStepPicture(benchmark::State& state) {
  Spin spin;
  ShownPicture picture;
  picture.Update(spin.p.machine.screen, false);
  for (auto _ : state) {
    spin.Step();
    benchmark::DoNotOptimize(picture.Update(spin.p.machine.screen, false));
  }
}
BENCHMARK(BM_PaletteStepPicture)->Unit(benchmark::kMicrosecond);

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Scaling into a window of range(0) x range(1); range(2): 1 for a spin
// step's region, 0 for the whole picture. The same picture each time: at a
// blended size, what a step costs with its new colours is
// BM_PaletteStepScaled.
void BM_ScalePicture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool step = state.range(2) != 0;
  std::unique_ptr<SDL_Surface, SurfaceDeleter> target(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
  Spin spin;
  ShownPicture picture;
  picture.Update(spin.p.machine.screen, false);
  PictureScaler scaler;
  const Viewport v = FitScreen(w, h);
  spin.Step();
  const PixelArea whole{0, 0, kPixelWidth, kPixelHeight};
  const PixelArea area = step ? *picture.Update(spin.p.machine.screen, false) : whole;
  const PixelRect region = WindowRegion(area, v, kPixelHeight);
  for (auto _ : state) {
    scaler.Draw(picture, v, SurfaceTarget(target.get()), region);
    benchmark::DoNotOptimize(target->pixels);
  }
  state.counters["pixels"] = static_cast<double>(region.w) * region.h;
}
BENCHMARK(BM_ScalePicture)
    ->ArgNames({"w", "h", "step"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 960, 0})
    ->Args({1280, 960, 1})
    ->Args({1366, 768, 0})
    ->Args({1366, 768, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMicrosecond);

// A window of w x h kept up to date with the spin's screen as the window
// frontend keeps it: the picture brought up, the region that changed scaled.
struct ScaledWindow {
  std::unique_ptr<SDL_Surface, SurfaceDeleter> target;
  Spin spin;
  ShownPicture picture;
  PictureScaler scaler;
  Viewport v;
  ScaledWindow(int w, int h)
      : target(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)),
        v(FitScreen(w, h)) {
    Frame();
  }
  void Frame() {
    if (const std::optional<PixelArea> area = picture.Update(spin.p.machine.screen, false))
      scaler.Draw(picture, v, SurfaceTarget(target.get()), WindowRegion(*area, v, kPixelHeight));
    benchmark::DoNotOptimize(target->pixels);
  }
};

// A whole frame of a spin's step in a window of range(0) x range(1): the
// palette step and the hub's value drawn, the picture brought up to them and
// the region they change scaled into the window.
void BM_PaletteStepScaled(benchmark::State& state) {
  ScaledWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    window.spin.Step();
    window.Frame();
  }
}
BENCHMARK(BM_PaletteStepScaled)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1280, 960})
    ->Args({1366, 768})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

// A frame that changes most of the picture in a window of range(0) x
// range(1): the game screen cleared, or drawn over the cleared one, in turn,
// and the picture brought up and scaled (at a blended size every pixel of
// the change is numbered again).
void BM_WholeChangeScaled(benchmark::State& state) {
  ScaledWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  bool cleared = false;
  for (auto _ : state) {
    cleared = !cleared;
    if (cleared)
      window.spin.p.con.Cls();
    else
      PrepareGameScreen(window.spin.p);
    window.Frame();
  }
}
BENCHMARK(BM_WholeChangeScaled)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1366, 768})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spin
