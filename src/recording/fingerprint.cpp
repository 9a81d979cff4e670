/*
 * Folds bytes into a 64-bit FNV-1a hash one byte at a time, XOR before multiply, and shows values
 * as fixed-width hexadecimal in small letters.
 */
#include "recording/fingerprint.h"

#include <cstdio>

namespace spin {

void Fingerprint::Add(const void* data, size_t size) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * kPrime;
}

std::string Fingerprint::Text() const { return Hex(hash_, 16); }

std::string FingerprintOf(std::string_view bytes) {
  Fingerprint f;
  f.Add(bytes);
  return f.Text();
}

std::string Hex(uint64_t value, int digits) {
  char text[24];
  // The * width pads with zeros to `digits`; 16 digits fit the 24-character buffer.
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace spin
