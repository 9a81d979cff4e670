// The champions file CHAMP.DAT: fixed 26-byte records, a 20-byte name and a
// 6-byte score text. Records 1 to 10 are the top ten, best first; record 11
// holds the latest winner.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace spin {

class Console;

inline constexpr int kChampionNameWidth = 20;
inline constexpr int kChampionScoreWidth = 6;
inline constexpr int kChampionRecordSize = kChampionNameWidth + kChampionScoreWidth;
inline constexpr int kChampionRecords = 11;

struct ChampionRecord {
  std::array<char, kChampionNameWidth> name{};
  std::array<char, kChampionScoreWidth> score{};

  // The name left-aligned in 20 (cut if longer), the score text
  // right-aligned in 6 (cut to its first 6 characters if longer).
  static ChampionRecord FromTexts(std::string_view name, std::string_view scoreText);
};

// The eleven default entries: "PLAYER 1" to "PLAYER 11", each with score 0.
std::array<ChampionRecord, kChampionRecords> DefaultChampions();

// Writes the default entries as records 1 to 11 of `file` (created if
// missing; records beyond 11 are left alone) and syncs them to the disk. A
// failure puts the file back as it was and returns the reason in plain
// words; success returns "".
std::string WriteDefaultChampions(const std::filesystem::path& file);

// ClearChampions, editor option 4: its two messages and pauses around the
// writing. Returns "" or why CHAMP.DAT could not be written.
std::string ClearChampions(Console& con, const std::filesystem::path& file);

}  // namespace spin
