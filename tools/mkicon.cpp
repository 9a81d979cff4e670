// Draws the program's icon: the wheel as a game opens with it, drawn by the
// game's own code on the headless frontend's screen, cut out round and
// reduced to each size desktops ask for.
//   mkicon OUT_DIR NAME SIZE...
// writes OUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE, the layout of an icon
// theme;
//   mkicon --source FILE SIZE
// writes the window's icon of that size as C++ (frontends/window/window_icon.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontends/headless/dumps.h"
#include "frontends/headless/headless_host.h"
#include "machine/render.h"
#include "program/program.h"
#include "screens/game/wheel.h"

namespace spin {
namespace {

// The wheel's outer ring has radius 144 around its centre: the icon is the
// square around it, and the disc its opaque part.
constexpr int kRadius = 144;
constexpr int kSide = 2 * kRadius + 1;
constexpr double kDiscRadius = kRadius + 0.5;

// The wheel as the game screen shows it, with the hub's words or without.
RgbImage DrawnWheel(bool withName) {
  HeadlessHost host(KeyScript{}, 43200, 1);
  Program p(host, ".");
  p.con.SetScreenMode(ScreenMode::Graphics);
  p.con.Cls();
  LoadPaletteFrames(p);
  ApplyPaletteFrame(p, 1);
  DrawWheel(p);
  if (withName) {
    p.con.Color(14);
    p.con.PrintAt(14, 36, " SPINWORD ");
  }
  return RenderScreen(p.machine.screen, false);
}

// How much of the source pixel (x, y) of the square lies inside the disc,
// from 4 x 4 samples.
double Coverage(int x, int y) {
  int inside = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double dx = x + (i + 0.5) / 4 - (kRadius + 0.5);
      const double dy = y + (j + 0.5) / 4 - (kRadius + 0.5);
      inside += dx * dx + dy * dy <= kDiscRadius * kDiscRadius;
    }
  return inside / 16.0;
}

// The square around the wheel reduced to size x size RGBA pixels: each pixel
// the average of the source pixels under it, weighted by the part of each
// that it covers and by the part of that inside the disc.
std::vector<uint8_t> Reduced(const RgbImage& picture, int size) {
  const int left = kWheelCentreX - kRadius, top = kWheelCentreY - kRadius;
  const double scale = static_cast<double>(kSide) / size;
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  for (int oy = 0; oy < size; ++oy)
    for (int ox = 0; ox < size; ++ox) {
      const double x0 = ox * scale, x1 = x0 + scale, y0 = oy * scale, y1 = y0 + scale;
      double sum[3] = {}, alpha = 0;
      for (int y = static_cast<int>(y0); y < std::min<double>(kSide, std::ceil(y1)); ++y)
        for (int x = static_cast<int>(x0); x < std::min<double>(kSide, std::ceil(x1)); ++x) {
          const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                           (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
          const double a = w * Coverage(x, y);
          const uint8_t* rgb =
              &picture.rgb[(static_cast<size_t>(top + y) * picture.width + left + x) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += a * rgb[c];
          alpha += a;
        }
      uint8_t* px = &out[(static_cast<size_t>(oy) * size + ox) * 4];
      for (int c = 0; c < 3; ++c)
        px[c] = alpha > 0 ? static_cast<uint8_t>(std::lround(sum[c] / alpha)) : 0;
      px[3] = static_cast<uint8_t>(std::lround(255 * alpha / (scale * scale)));
    }
  return out;
}

// The icon's pixels as the C++ source of kWindowIconPixels.
bool WriteSource(const std::filesystem::path& file, int size, const std::vector<uint8_t>& pixels) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "// Drawn by tools/mkicon.cpp at build time.\n"
      << "#include \"frontends/window/window_icon.h\"\n\n"
      << "namespace spin {\n\n"
      << "const int kWindowIconSize = " << size << ";\n"
      << "const uint8_t kWindowIconPixels[] = {";
  for (size_t i = 0; i < pixels.size(); ++i)
    out << (i % 16 == 0 ? "\n   " : "") << " " << static_cast<int>(pixels[i]) << ",";
  out << "\n};\n\n}  // namespace spin\n";
  out.close();
  return static_cast<bool>(out);
}

}  // namespace
}  // namespace spin

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--source") {
    const int size = std::atoi(argv[3]);
    if (size < 16 || size > 256) {
      std::fprintf(stderr, "mkicon: bad size %s\n", argv[3]);
      return 2;
    }
    // Over 128 pixels the window's icon shows the hub's name, as the theme's do.
    const spin::RgbImage wheel = spin::DrawnWheel(size >= 128);
    if (!spin::WriteSource(argv[2], size, spin::Reduced(wheel, size))) {
      std::fprintf(stderr, "mkicon: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc < 4) {
    std::fputs("usage: mkicon OUT_DIR NAME SIZE...\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string name = argv[2];
  // The hub's name is legible from 128 pixels on; smaller icons show the
  // coloured wedges around a plain hub.
  const spin::RgbImage plain = spin::DrawnWheel(false), named = spin::DrawnWheel(true);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "mkicon: bad size %s\n", argv[i]);
      return 2;
    }
    const std::vector<uint8_t> pixels = spin::Reduced(size >= 128 ? named : plain, size);
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    std::error_code ec;
    std::filesystem::create_directories(out / square / "apps", ec);
    const std::string error = spin::WritePng(spin::PngPixels{size, size, true, pixels},
                                             out / square / "apps" / (name + ".png"));
    if (!error.empty()) {
      std::fprintf(stderr, "mkicon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
