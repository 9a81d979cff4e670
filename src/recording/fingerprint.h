// A data file's fingerprint and the screen's checksum: the 64-bit FNV-1a
// hash of their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace spin {

class Fingerprint {
 public:
  void Add(const void* data, size_t size);
  void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
  uint64_t Value() const { return hash_; }
  // 16 hexadecimal digits, in small letters.
  std::string Text() const;

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The fingerprint of `bytes`, as Text() gives it.
std::string FingerprintOf(std::string_view bytes);

// `value` in `digits` hexadecimal digits, in small letters.
std::string Hex(uint64_t value, int digits);

}  // namespace spin
