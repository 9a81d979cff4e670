// Reading back what a run sounded like: the WAV's samples, cut into the
// stretches of sound they hold, each with its start, length and frequency.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "frontends/headless/dumps.h"
#include "frontends/headless/headless_host.h"

namespace spin::testing {

// A mono 16-bit WAV file's samples.
inline std::vector<int16_t> ReadWav(const std::filesystem::path& file, int& rate) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_GE(bytes.size(), 44u);
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(u16(22), 1u);   // mono
  EXPECT_EQ(u16(34), 16u);  // 16-bit
  rate = static_cast<int>(u16(24) | u16(26) << 16);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
  return samples;
}

struct Sounding {
  double start, length;  // seconds
  double frequency;      // from the upward zero crossings of its middle
};

// The stretches of sound, apart where it is quiet for more than 2 ms.
inline std::vector<Sounding> Soundings(const std::vector<int16_t>& s, int rate) {
  std::vector<Sounding> found;
  const int gap = rate / 500;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) < 300) ++i;
    if (i == s.size()) break;
    size_t end = i, quiet = 0;
    for (size_t j = i; j < s.size() && quiet <= static_cast<size_t>(gap); ++j) {
      if (std::abs(s[j]) >= 300) {
        end = j;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    Sounding snd{static_cast<double>(i) / rate, static_cast<double>(end + 1 - i) / rate, 0};
    const size_t mid0 = i + (end - i) / 5, mid1 = end - (end - i) / 5;
    int ups = 0;
    size_t firstUp = 0, lastUp = 0;
    for (size_t j = mid0; j < mid1; ++j)
      if (s[j] < 0 && s[j + 1] >= 0) {
        if (ups++ == 0) firstUp = j;
        lastUp = j;
      }
    if (ups > 2) snd.frequency = (ups - 1) * static_cast<double>(rate) / (lastUp - firstUp);
    found.push_back(snd);
    i = end + 1;
  }
  return found;
}

// Every stretch of sound a headless run made, read back from its WAV.
inline std::vector<Sounding> RunSoundings(HeadlessHost& host, const std::filesystem::path& wav) {
  EXPECT_EQ(WriteWav(host.Synth(), host.Elapsed(), wav), "");
  int rate = 0;
  const std::vector<int16_t> samples = ReadWav(wav, rate);
  EXPECT_EQ(rate, 44100);
  return Soundings(samples, rate);
}

}  // namespace spin::testing
