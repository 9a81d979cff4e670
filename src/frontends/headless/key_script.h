// The key script of a headless run: keys, texts, waits and snapshots.
//
// A script is checked whole before the run, but its items are read from its
// text one at a time as the run takes them, so that a script needs little
// more memory than its text, however many keys it types.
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

struct ScriptError {
  int line = 0;
  std::string token;  // as it may be shown: escaped, and cut when long
  std::string message;
};

// Reads the items of a script's text in order. The text must outlive it.
class KeyScriptReader {
 public:
  explicit KeyScriptReader(std::string_view text = {}) : text_(text) {}
  enum Result { Item, End, Error };
  // The next item into `item`; at the end the wait written after the last
  // item is TrailingWait(); an error into `error`.
  Result Next(ScriptItem& item, ScriptError& error);
  std::optional<double> TrailingWait() const { return wait_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  std::optional<double> wait_;  // written before the next item
  size_t quoteEnd_ = 0;         // inside a quoted text: where it closes
  bool inQuote_ = false;
};

// A script that has been checked.
struct KeyScript {
  std::string text;
  std::optional<double> trailingWait;  // a <wait S> after the last item
};

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text);

// Every item of a checked script, for looking at a short one whole.
std::vector<ScriptItem> ScriptItems(const KeyScript& script);

}  // namespace spin
