// Bytes as text for a recording's header: base64 (RFC 4648, with '=' to
// fill the last group), which a key script's <data ...> token carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spin {

std::string ToBase64(std::string_view bytes);
// The bytes of `text`, or nothing when it is not base64: a length that is
// not a multiple of 4, a character outside the alphabet, '=' anywhere but
// in the last one or two places, or bits left over in the last character.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace spin
