// The WheelTable: the 24 wedge values of each of the five rounds.
#pragma once

#include <array>
#include <cstdint>

namespace spin {

inline constexpr int kWedges = 24;
inline constexpr int kRounds = 5;

// Wedge values: -1 BANKRUPT, 0 LOSE TURN, 1 FREE SPIN, 2 and above dollars.
inline constexpr int32_t kBankrupt = -1, kLoseTurn = 0, kFreeSpin = 1;

// One row per wedge index 1-24, one column per round 1-5.
extern const std::array<std::array<int32_t, kRounds>, kWedges> kWheelTable;

// The value of wedge `index` (1-24) in round `round` (1-5).
int32_t WheelValue(int round, int index);

}  // namespace spin
