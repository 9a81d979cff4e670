// The champions file CHAMP.DAT: fixed 26-byte records, a 20-byte name and a
// 6-byte score text. Records 1 to 10 are the top ten, best first; record 11
// holds the latest winner.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/expected.h"
#include "data/file_error.h"

namespace spin {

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

// Records 1 to 11 of the champions file.
using ChampionList = std::array<ChampionRecord, kChampionRecords>;

// The eleven default entries: "PLAYER 1" to "PLAYER 11", each with score 0.
ChampionList DefaultChampions();

// The numeric value of a score text: blanks, then a number; 0 where there is
// none (a blank score).
double ScoreValue(std::string_view scoreText);

// Sorts the eleven entries into descending order of their score texts,
// compared byte by byte, by a gapped insertion sort with the gaps 8, 4, 2
// and 1. Equal scores are never swapped with each other directly, but their
// order is not kept.
void SortChampions(ChampionList& list);

// Enters the latest winner into the champions file: records 1 to 10 are read
// (a record the file lacks reads as blanks, below every score), the winner
// joins them as the eleventh, the eleven are sorted unless the winner's
// score is 0, and records 1 to 10 with the winner as record 11 are written
// back in one write, synced, undone if it fails. From the read to the write
// it holds the writers' lock of the file (LockRecordFile), waiting for it if
// another game or a reset has it. The list it gives is the list as it now
// stands (its eleventh entry the one that dropped out), with why it could not
// be kept when the file could not be read or written. The list is right
// either way: an unwritable file only means it is not kept.
struct EnteredChampion {
  ChampionList list;
  std::optional<FileError> notKept;
};
EnteredChampion EnterChampion(const std::filesystem::path& file, const ChampionRecord& winner);

// Writes the default entries as records 1 to 11 of `file` (created if
// missing; records beyond 11 are left alone) and syncs them to the disk,
// under the writers' lock, as EnterChampion writes. A failure puts the file
// back as it was.
Expected<void, FileError> WriteDefaultChampions(const std::filesystem::path& file);

}  // namespace spin
