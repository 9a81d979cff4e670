/*
 * Writes what a headless run leaves behind: the screen read back as UTF-8 text, a PNG of the
 * rendered screen through libpng, a mono 16-bit WAV of the synthesised tones, and plain text
 * files. In the text mode the characters come straight from the cells; in the graphics mode each
 * cell's pixels are matched against the font's glyphs. Every writer returns an empty string on
 * success or a message naming the file.
 */
#include "platform/headless/dumps.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/font.h"
#include "platform/render.h"

namespace spin {

namespace {

// The character a graphics cell holds: its pixels must be one colour on
// attribute 0 and form a glyph of the font, as printing leaves them.
int CellCharacter(const Screen& s, int row, int col) {
  // g starts all zero and colour 0 means no lit pixel seen yet; the first non-zero attribute fixes
  // the cell's colour, so a cell with pixels of attributes 4 and 2 yields a blank.
  Glyph g{};
  int colour = 0;
  for (int y = 0; y < kCellHeight; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < kCellWidth; ++x) {
      uint8_t a = s.Pixel((col - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
      if (a == 0) continue;
      if (colour == 0) colour = a;
      if (a != colour) return ' ';
      // Bit 7 is the leftmost pixel: x = 0 sets 0x80, x = 7 sets 0x01.
      bits |= 0x80 >> x;
    }
    g[y] = bits;
  }
  // A cell painted all over holds no glyph on its ground: it is graphics.
  bool solid = true;
  for (uint8_t bits : g) solid = solid && bits == 0xFF;
  if (solid) return ' ';
  int ch = GlyphToChar(g);
  // A negative result means no glyph of the font matches these bits.
  return ch < 0 ? ' ' : ch;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string ScreenText(const Screen& s) {
  std::string out;
  for (int row = 1; row <= s.rows; ++row) {
    std::string line;
    for (int col = 1; col <= kColumns; ++col) {
      int ch = s.mode == ScreenMode::Text ? s.Cell(row, col).ch : CellCharacter(s, row, col);
      // A cell holding character 0 is written as a blank, so no NUL reaches the text.
      line += static_cast<char>(ch == 0 ? ' ' : ch);
    }
    // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    // Trimming works on single CP437 bytes; conversion comes after, so no multi-byte UTF-8
    // sequence is cut.
    out += Cp437ToUtf8(line);
    out += '\n';
  }
  return out;
}

std::string WriteTextFile(const std::string& text, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  // Closing first flushes the stream, so a write error that only shows at the flush still sets the
  // state tested next.
  out.close();
  if (!out) return "cannot write " + file.string();
  return {};
}

std::string WriteScreenshot(const Screen& screen, const std::filesystem::path& file) {
  // Rendered in the cursor's shown phase, so in the text mode a visible cursor appears as its
  // underline.
  RgbImage img = RenderScreen(screen, true);
  // FileCloser closes the file on every return below, the libpng error paths included.
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "wb"));
  if (!f) return "cannot write " + file.string();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return "cannot encode the screenshot";
  }
  // libpng reports errors by longjmp back here; setjmp then returns non-zero and the structs are
  // freed before the message is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + file.string();
  }
  png_init_io(png, f.get());
  // Eight bits per channel in RGB order, matching RgbImage's three bytes per pixel.
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // No time stamp, so the same screen gives the same bytes.
  png_write_info(png, info);
  // Row y starts y * width * 3 bytes in: with width 640, row 2 starts at byte 3840.
  for (int y = 0; y < img.height; ++y)
    png_write_row(png, &img.rgb[static_cast<size_t>(y) * img.width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Write errors still buffered in the FILE show here; the fclose at return reports nothing.
  if (std::fflush(f.get()) != 0) return "cannot write " + file.string();
  return {};
}

std::string WriteWav(ToneSynth& synth, double seconds, const std::filesystem::path& file) {
  // The sound runs to the later of the asked length and the last tone: seconds 2 with End() 3.5
  // gives ceil(3.5 * 44100) = 154350 samples.
  const double end = std::max(seconds, synth.End());
  const int64_t count = static_cast<int64_t>(std::ceil(end * kSampleRate));
  std::vector<int16_t> samples(static_cast<size_t>(count));
  // Render zero-fills the buffer first, so any time without a tone is silence.
  synth.Render(0, samples);
  std::ofstream out(file, std::ios::binary);
  // Both helpers write little-endian, as RIFF requires.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  // Two bytes per sample: 154350 samples make 308700 data bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk with its header
  // (24) and the data header (8) make the 36.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  // Byte rate is the sample rate times 2 bytes per mono frame; the next two fields are the block
  // align (2) and the bits per sample (16).
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  // The cast keeps the two's-complement bits, so a negative sample such as -8000 is written as its
  // 16-bit pattern.
  for (int16_t v : samples) u16(static_cast<uint16_t>(v));
  out.close();
  if (!out) return "cannot write " + file.string();
  return {};
}

}  // namespace spin
