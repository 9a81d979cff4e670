// Build-time tool: writes the code page 437 font as a C++ source file.
// Glyphs come from VGA-style PSF console fonts through their Unicode tables,
// the first font that has a glyph of its own for the code point: a font that
// shows a character with another's glyph (a double line as a single one, say)
// passes it to the next. What no console font has comes from GNU Unifont's hex
// file (16-pixel-wide glyphs are narrowed by taking every other column pair).
//
//   mkfont OUT.cpp unifont.hex FONT.psf.gz [FONT.psf.gz ...]
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<uint8_t, 16>;

// Unicode for each code page 437 byte (0 stays empty).
const char32_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

std::vector<uint8_t> Gunzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

// Glyphs of a PSF1 or PSF2 font by Unicode code point (first glyph wins).
bool LoadPsf(const std::vector<uint8_t>& d, std::map<char32_t, Glyph>& out) {
  auto u32 = [&](size_t o) {
    return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24;
  };
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    int mode = d[2], size = d[3];
    if (size != 16) return false;
    size_t count = (mode & 1) ? 512 : 256;
    size_t table = 4 + count * size;
    if (!(mode & 2) || d.size() < table) return false;
    size_t i = table;
    for (size_t g = 0; g < count && i + 1 < d.size();) {
      char32_t u = d[i] | d[i + 1] << 8;
      i += 2;
      if (u == 0xFFFF) {
        ++g;
        continue;
      }
      if (u == 0xFFFE) continue;
      Glyph gl{};
      for (int r = 0; r < 16; ++r) gl[r] = d[4 + g * size + r];
      out.emplace(u, gl);
    }
    return true;
  }
  if (d.size() > 32 && u32(0) == 0x864AB572) {
    uint32_t hs = u32(8), flags = u32(12), count = u32(16), size = u32(20), h = u32(24),
             w = u32(28);
    if (h != 16 || w != 8 || size != 16 || !(flags & 1)) return false;
    size_t i = hs + size_t(count) * size;
    for (size_t g = 0; g < count && i < d.size();) {
      uint8_t b = d[i];
      if (b == 0xFF) {
        ++g;
        ++i;
        continue;
      }
      if (b == 0xFE) {
        ++i;
        continue;
      }
      int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (int k = 1; k < len && i + k < d.size(); ++k) u = (u << 6) | (d[i + k] & 0x3F);
      i += len;
      Glyph gl{};
      for (int r = 0; r < 16; ++r) gl[r] = d[hs + g * size + r];
      out.emplace(u, gl);
    }
    return true;
  }
  return false;
}

bool LoadUnifont(const std::string& path, std::map<char32_t, Glyph>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    char32_t u = std::stoul(line.substr(0, colon), nullptr, 16);
    std::string hex = line.substr(colon + 1);
    Glyph gl{};
    if (hex.size() == 32) {
      for (int r = 0; r < 16; ++r) gl[r] = std::stoul(hex.substr(r * 2, 2), nullptr, 16);
    } else if (hex.size() == 64) {
      for (int r = 0; r < 16; ++r) {
        unsigned v = std::stoul(hex.substr(r * 4, 4), nullptr, 16);
        uint8_t b = 0;
        for (int c = 0; c < 8; ++c)
          if (v & (0xC000u >> (2 * c))) b |= 0x80 >> c;
        gl[r] = b;
      }
    } else {
      continue;
    }
    out.emplace(u, gl);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: mkfont OUT.cpp unifont.hex FONT.psf.gz [FONT.psf.gz ...]\n";
    return 2;
  }
  std::map<char32_t, Glyph> uni;
  if (!LoadUnifont(argv[2], uni)) {
    std::cerr << "mkfont: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::vector<std::map<char32_t, Glyph>> consoleFonts;
  for (int i = 3; i < argc; ++i) {
    std::map<char32_t, Glyph> font;
    if (!LoadPsf(Gunzip(argv[i]), font)) {
      std::cerr << "mkfont: cannot read the console font " << argv[i] << "\n";
      return 1;
    }
    consoleFonts.push_back(std::move(font));
  }
  // Which code page 437 characters a font shows with the same glyph.
  auto ownGlyph = [](const std::map<char32_t, Glyph>& font, char32_t u) {
    auto it = font.find(u);
    if (it == font.end()) return false;
    for (int other = 1; other < 256; ++other) {
      char32_t v = kCp437[other];
      if (v == u || other == 32 || other == 255) continue;
      auto jt = font.find(v);
      if (jt != font.end() && jt->second == it->second) return false;
    }
    return true;
  };
  std::ostringstream src;
  src << "// Generated by mkfont from VGA-style console fonts and GNU Unifont. Do not edit.\n"
      << "#include \"machine/font.h\"\n\nnamespace spin {\n\n"
      << "const std::array<Glyph, 256> kFont = {{\n";
  int fromUnifont = 0;
  for (int ch = 0; ch < 256; ++ch) {
    Glyph g{};
    char32_t u = kCp437[ch];
    if (ch == 0 || ch == 32 || ch == 255) {
      // blank cells
    } else {
      bool found = false;
      for (const auto& font : consoleFonts) {
        if (ownGlyph(font, u)) {
          g = font.at(u);
          found = true;
          break;
        }
      }
      if (!found) {
        auto jt = uni.find(u);
        if (jt == uni.end()) {
          std::cerr << "mkfont: no glyph for code point " << ch << "\n";
          return 1;
        }
        g = jt->second;
        ++fromUnifont;
      }
    }
    src << "  {{";
    for (int r = 0; r < 16; ++r) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X%s", g[r], r < 15 ? "," : "");
      src << buf;
    }
    src << "}},  // " << ch << "\n";
  }
  src << "}};\n\nextern const char32_t kCp437Unicode[256];\nconst char32_t kCp437Unicode[256] = {";
  for (int ch = 0; ch < 256; ++ch)
    src << (ch % 12 ? " " : "\n    ") << "0x" << std::hex << uint32_t(kCp437[ch]) << std::dec
        << ",";
  src << "\n};\n\n}  // namespace spin\n";
  std::ofstream out(argv[1]);
  out << src.str();
  if (!out) {
    std::cerr << "mkfont: cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cerr << "mkfont: 256 glyphs, " << fromUnifont << " from Unifont\n";
  return 0;
}
