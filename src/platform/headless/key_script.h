// The key script of a headless run: keys, texts, waits and snapshots.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/machine.h"

namespace spin {

struct ScriptItem {
  enum Kind { Key, Snap } kind = Key;
  PhysicalKey key;
  std::string snapName;
  std::optional<double> wait;  // seconds after the item before it
};

struct KeyScript {
  std::vector<ScriptItem> items;
  std::optional<double> trailingWait;  // a <wait S> after the last item
};

struct ScriptError {
  int line = 0;
  std::string token;
  std::string message;
};

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text);

// The key that makes the program receive character `c`, or nothing.
std::optional<PhysicalKey> KeyForCharacter(char c);

}  // namespace spin
