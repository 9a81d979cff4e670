// The puzzle file: fixed 60-byte records. (First cut: declarations to be filled in.)
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace spin {

struct PuzzleRecord {
  std::array<char, 20> category{};
  std::array<char, 40> puzzle{};
};

class PuzzleFile {
 public:
  // Opens (creating it empty if missing). Returns an error message, or "".
  std::string Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return open_; }
  int16_t CountPuzzles();

 private:
  bool open_ = false;
};

}  // namespace spin
