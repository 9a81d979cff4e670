// The key script of a headless run: keys, texts, waits and snapshots; and
// the items only a recording holds (the clock readings, the keys' times, the
// screen's checksums and the header that names the data files).
//
// A script is checked whole before the run, but its items are read from its
// text one at a time as the run takes them, so that a script needs little
// more memory than its text, however many keys it types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/machine.h"
#include "recording/fingerprint.h"

namespace spin {

// The longest a <wait S> may be, and a run's --max-seconds: a day of virtual
// time, which a run goes through in seconds.
inline constexpr double kMaxScriptSeconds = 86400;

struct ScriptItem {
  // Key and Snap make a key script. The rest make a recording: Clock (one
  // reading of the program clock, `seconds`), Poll (a look at the keyboard
  // that found no key), Check (the screen's checksum, `check`), and the
  // header: TimeOfDay (`seconds`), File (`name`, `fingerprint` and, when
  // the recording holds the file's bytes, their `size`), Data (the next
  // `bytes` of the file before it), Folder (`name`).
  enum Kind { Key, Snap, Clock, Poll, Check, TimeOfDay, File, Data, Folder } kind = Key;
  PhysicalKey key;
  std::string snapName;
  std::string name, fingerprint;
  std::optional<uint64_t> size;
  std::string bytes;
  std::optional<double> wait;  // seconds after the item before it
  std::optional<double> at;    // a key's time on the program clock, <at T>
  double seconds = 0;
  uint32_t check = 0;
  int line = 0;  // where the script has it
};

// A recording's clock value: seconds with at most six decimals, written and
// read back as the very same double.
std::optional<double> ParseClockValue(std::string_view text);
std::string ClockText(double seconds);
// The token that presses `key` again: a character, a <Name>, or <key ...>
// with its fields for a key that neither names.
std::string KeyToken(const PhysicalKey& key);
bool SameKey(const PhysicalKey& a, const PhysicalKey& b);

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
  // What reading a token gave: an item, an error, or nothing yet (a wait, a
  // key's time, the opening or the end of a quoted text or a <clock ...>), and
  // the reading goes on.
  enum class Took { Item, Error, Nothing };
  // A <...> token: all of it, what stands between < and >, and where its
  // marks stand in the text.
  struct AngleToken {
    std::string_view text, inner;
    size_t open = 0, close = 0;
  };
  // The reader of the <...> tokens whose first word is `word`.
  struct Handler {
    std::string_view word;
    bool bare;  // the word may stand alone
    Took (KeyScriptReader::*take)(const AngleToken&, ScriptItem&, ScriptError&);
  };
  static const Handler kHandlers[];

  // Skips blanks, line ends and comments; false at the end of the text.
  bool SkipBlanks();
  Result AtEnd(ScriptError& error);
  // Where the line being read ends (its '\n', or the end of the text).
  size_t LineEnd();
  // Where the token at the reading place is closed by `mark` on its line, or npos.
  size_t Closing(char mark);
  std::string_view RestOfLine();

  Took FromClock(ScriptItem& item, ScriptError& error);
  Took FromQuote(ScriptItem& item, ScriptError& error);
  Took FromToken(ScriptItem& item, ScriptError& error);
  Took OpenQuote(ScriptError& error);
  Took FromAngleToken(ScriptItem& item, ScriptError& error);
  Took TakeWait(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeKeyTime(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took OpenClock(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeCheck(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeTimeOfDay(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeFile(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeFolder(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeKeyFields(const AngleToken& token, ScriptItem& item, ScriptError& error);
  Took TakeSnap(const AngleToken& token, ScriptItem& item, ScriptError& error);
  // A <data ...> token: the next bytes of the file named before it.
  Took TakeData(const AngleToken& token, ScriptItem& item, ScriptError& error);

  // An item of `kind` with the wait and the key's time written before it.
  Took Take(ScriptItem& item, ScriptItem::Kind kind, const PhysicalKey& key, std::string snapName);
  // An item only a recording holds.
  Took Recorded(ScriptItem& item, ScriptError& error, ScriptItem::Kind kind,
                std::string_view token);
  Took Fail(ScriptError& error, std::string_view token, std::string message);
  // A token where the bytes of a file are still owed.
  Took Owed(ScriptError& error, std::string_view token);

  std::string_view text_;
  size_t at_ = 0;
  size_t lineEnd_ = std::string_view::npos;  // LineEnd() as last found
  int line_ = 1;
  std::optional<double> wait_;   // written before the next item
  std::optional<double> keyAt_;  // written before the next key
  size_t quoteEnd_ = 0;          // inside a quoted text: where it closes
  bool inQuote_ = false;
  size_t clockEnd_ = 0;  // inside a <clock ...>: where it closes
  bool inClock_ = false;
  // A file whose bytes the <data ...> tokens that follow carry: its name,
  // the bytes still to come and the fingerprint they must make.
  struct FileBytes {
    std::string name, fingerprint;
    uint64_t owed = 0;
    Fingerprint made;
  };
  std::optional<FileBytes> fileBytes_;
};

// A script that has been checked.
struct KeyScript {
  std::string text;
  std::optional<double> trailingWait;  // a <wait S> after the last item
  // The first item only a recording holds, if any (line 0: none).
  int recordingLine = 0;
};

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text);

// Every item of a checked script, for looking at a short one whole.
std::vector<ScriptItem> ScriptItems(const KeyScript& script);

}  // namespace spin
