// The program's version as its screens show it: "V.1.70" (the build's
// version, SPINWORD_VERSION, is "1.70").
#pragma once

#include <string>
#include <string_view>

namespace spin {

inline constexpr std::string_view kVersionMark = "V." SPINWORD_VERSION;

// "SPINWORD V.1.70", the title line of the start-up and set-up screens.
inline std::string TitleWithVersion() { return "SPINWORD " + std::string(kVersionMark); }

}  // namespace spin
