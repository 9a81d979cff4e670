/*
 * Encodes bytes to base64 three at a time and decodes four characters at a time. The decoder
 * refuses padding or leftover bits that a second text could also spell, so each accepted text has
 * one encoding.
 */
#include "recording/base64.h"

#include <algorithm>
#include <cstdint>

namespace spin {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string ToBase64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n is 1, 2 or 3, the bytes in this group; the missing ones count as 0.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    // Character k is written only while k <= n, so 1 byte gives 2 characters and "==", and 2 bytes
    // give 3 characters and "=". For example "M" makes the group 0x4D0000, which encodes as
    // "TQ==".
    for (size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    size_t fill = 0;  // '=' at the end of the last group
    while (last && fill < 2 && text[i + 3 - fill] == '=') ++fill;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int v = k < 4 - fill ? Value(text[i + k]) : 0;
      if (v < 0) return std::nullopt;
      group = group << 6 | static_cast<uint32_t>(v);
    }
    // Bits below the last byte are 0, so that each text has one meaning.
    if ((fill == 1 && (group & 0xFF)) || (fill == 2 && (group & 0xFFFF))) return std::nullopt;
    for (size_t k = 0; k < 3 - fill; ++k)
      bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
  }
  return bytes;
}

}  // namespace spin
