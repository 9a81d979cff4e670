// The key script of a headless run: keys, texts, waits and snapshots.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/machine.h"

namespace spin {

// The longest a <wait S> may be, and a run's --max-seconds: a day of virtual
// time, which a run goes through in seconds.
inline constexpr double kMaxScriptSeconds = 86400;

struct ScriptItem {
  enum Kind { Key, Snap } kind = Key;
  PhysicalKey key;
  std::string snapName;
  std::optional<double> wait;  // seconds after the item before it
  int line = 0;                // where the script has it
};

struct KeyScript {
  std::vector<ScriptItem> items;
  std::optional<double> trailingWait;  // a <wait S> after the last item
};

struct ScriptError {
  int line = 0;
  std::string token;  // as it may be shown: escaped, and cut when long
  std::string message;
};

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text);

}  // namespace spin
