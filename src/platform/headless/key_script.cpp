/*
 * Parses the key script of a headless run into key presses and snapshots, each carrying the wait
 * written before it. The text is scanned one character at a time: blanks and # comments are
 * skipped, a quoted text becomes one key per character, a <...> token is a wait, a snapshot, an
 * escaped character, F1-F10 or a named key, and any other single character is one key. Characters
 * map to US-keyboard scan codes through a table. The first error stops the parse and returns its
 * line, the offending token and a message.
 */
#include "platform/headless/key_script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/decimal.h"

namespace spin {

namespace {

// The US keyboard: each printable character with its scan code and whether
// Shift is held to type it. Letters are listed once, as capitals.
struct CharKey {
  char ch;
  uint8_t scan;
  bool shift;
};
// A shifted character shares its partner's scan code, such as '!' and '1' on 0x02; lowercase
// letters are found through their capitals.
constexpr CharKey kCharKeys[] = {
    {'1', 0x02, false}, {'!', 0x02, true},  {'2', 0x03, false},  {'@', 0x03, true},
    {'3', 0x04, false}, {'#', 0x04, true},  {'4', 0x05, false},  {'$', 0x05, true},
    {'5', 0x06, false}, {'%', 0x06, true},  {'6', 0x07, false},  {'^', 0x07, true},
    {'7', 0x08, false}, {'&', 0x08, true},  {'8', 0x09, false},  {'*', 0x09, true},
    {'9', 0x0A, false}, {'(', 0x0A, true},  {'0', 0x0B, false},  {')', 0x0B, true},
    {'-', 0x0C, false}, {'_', 0x0C, true},  {'=', 0x0D, false},  {'+', 0x0D, true},
    {'[', 0x1A, false}, {'{', 0x1A, true},  {']', 0x1B, false},  {'}', 0x1B, true},
    {';', 0x27, false}, {':', 0x27, true},  {'\'', 0x28, false}, {'"', 0x28, true},
    {'`', 0x29, false}, {'~', 0x29, true},  {'\\', 0x2B, false}, {'|', 0x2B, true},
    {',', 0x33, false}, {'<', 0x33, true},  {'.', 0x34, false},  {'>', 0x34, true},
    {'/', 0x35, false}, {'?', 0x35, true},  {' ', 0x39, false},  {'Q', 0x10, false},
    {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},  {'T', 0x14, false},
    {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false},  {'O', 0x18, false},
    {'P', 0x19, false}, {'A', 0x1E, false}, {'S', 0x1F, false},  {'D', 0x20, false},
    {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false},  {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {'Z', 0x2C, false},  {'X', 0x2D, false},
    {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},  {'N', 0x31, false},
    {'M', 0x32, false},
};

struct NamedKey {
  const char* name;
  PhysicalKey key;
};
// Keys with a name: PhysicalKey{scan, ch, shift, grey, keypad, keypadDigit}.
const NamedKey kNamedKeys[] = {
    {"Enter", {0x1C, 13}},
    {"Esc", {0x01, 27}},
    {"Backspace", {0x0E, 8}},
    {"Tab", {0x0F, 9}},
    {"Space", {0x39, ' '}},
    {"Up", {0x48, 0, false, true}},
    {"Down", {0x50, 0, false, true}},
    {"Left", {0x4B, 0, false, true}},
    {"Right", {0x4D, 0, false, true}},
    {"PgUp", {0x49, 0, false, true}},
    {"PgDn", {0x51, 0, false, true}},
    {"Home", {0x47, 0, false, true}},
    {"End", {0x4F, 0, false, true}},
    {"KP_Up", {0x48, 0, false, false, true, '8'}},
    {"KP_Down", {0x50, 0, false, false, true, '2'}},
    {"KP_Left", {0x4B, 0, false, false, true, '4'}},
    {"KP_Right", {0x4D, 0, false, false, true, '6'}},
    {"KP_PgUp", {0x49, 0, false, false, true, '9'}},
    {"KP_PgDn", {0x51, 0, false, false, true, '3'}},
    {"KP_Home", {0x47, 0, false, false, true, '7'}},
    {"KP_End", {0x4F, 0, false, false, true, '1'}},
};

// Where the token opened at `open` is closed by `mark` on the same line, or npos.
size_t Closing(std::string_view text, size_t open, char mark) {
  // The search starts after `open`, so the opening mark is not taken as its own close.
  size_t close = text.find(mark, open + 1);
  size_t nl = text.find('\n', open + 1);
  // With no newline left, nl is npos and never below close, so close is returned even when it is
  // npos too; for "ab then a newline then a quote", the newline comes first and npos is returned.
  return nl < close ? std::string_view::npos : close;
}

std::string RestOfLine(std::string_view text, size_t from) {
  // With no newline, npos - from runs past the end and substr clamps it, so the rest of the text
  // is taken.
  return std::string(text.substr(from, text.find('\n', from) - from));
}

}  // namespace

std::optional<PhysicalKey> KeyForCharacter(char c) {
  // Only ASCII lowercase is folded; anything else is looked up as it stands.
  bool lower = c >= 'a' && c <= 'z';
  char look = lower ? static_cast<char>(c - 'a' + 'A') : c;
  for (const CharKey& k : kCharKeys) {
    if (k.ch != look) continue;
    PhysicalKey key;
    key.scan = k.scan;
    // ch is the table's character, so 'a' gives ch 'A' with shift set.
    key.ch = static_cast<uint8_t>(k.ch);
    // Caps Lock is on: the plain letter key gives the capital, Shift the small letter.
    key.shift = lower || k.shift;
    return key;
  }
  // Characters missing from the table, such as control characters or bytes above 0x7F, have no
  // key.
  return std::nullopt;
}

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text) {
  KeyScript script;
  // Waits pile up here until the next item takes them; empty means no wait was written, which
  // differs from a wait of 0.
  std::optional<double> wait;
  int line = 1;
  size_t i = 0;
  // Each item takes the pending wait and clears it, so a wait belongs only to the item right after
  // it.
  auto addKey = [&](const PhysicalKey& key) {
    ScriptItem item;
    item.kind = ScriptItem::Key;
    item.key = key;
    item.wait = wait;
    wait.reset();
    script.items.push_back(item);
  };
  auto error = [&](std::string token, std::string message) {
    return ScriptError{line, std::move(token), std::move(message)};
  };
  // `line` counts newlines passed, for the error reports.
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // The newline is left unread, so the next pass counts the line.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '"') {
      size_t close = Closing(text, i, '"');
      if (close == std::string_view::npos)
        return error(RestOfLine(text, i), "a quoted text must end with \" on the same line");
      // "Hi" gives scan 0x23 without Shift and 0x17 with Shift, since lowercase letters are typed
      // shifted.
      for (size_t k = i + 1; k < close; ++k) {
        auto key = KeyForCharacter(text[k]);
        if (!key) return error(std::string(1, text[k]), "no key types this character");
        addKey(*key);
      }
      // Skips the closing quote; an empty "" adds no key.
      i = close + 1;
      continue;
    }
    if (c == '<') {
      size_t close = Closing(text, i, '>');
      if (close == std::string_view::npos)
        return error(RestOfLine(text, i), "a <...> token must end with > on the same line");
      // token keeps the brackets for error messages; inner is what lies between them.
      std::string token(text.substr(i, close - i + 1));
      std::string inner(text.substr(i + 1, close - i - 1));
      i = close + 1;
      // rfind at position 0 is a prefix test.
      if (inner.rfind("wait ", 0) == 0) {
        std::string number = inner.substr(5);
        const std::optional<double> s = ParseDecimal(number);
        // !(*s >= 0) also rejects NaN; isfinite rejects infinity.
        if (!s || !(*s >= 0) || !std::isfinite(*s))
          return error(token, "the wait needs a number of seconds, 0 or more");
        // Consecutive waits add up: <wait 1><wait 0.5> gives 1.5 before the next item.
        wait = wait.value_or(0) + *s;
        continue;
      }
      if (inner.rfind("snap ", 0) == 0) {
        std::string name = inner.substr(5);
        // An empty name is refused here, and a name beginning with '.' below.
        bool ok = !name.empty();
        for (char n : name)
          if (!(std::isalnum(static_cast<unsigned char>(n)) || n == '-' || n == '_' || n == '.'))
            ok = false;
        // name[0] is read only when ok holds, which needs a non-empty name.
        if (!ok || name[0] == '.')
          return error(token, "a snapshot name is letters, digits, '-', '_' and '.'");
        ScriptItem item;
        item.kind = ScriptItem::Snap;
        item.snapName = name;
        item.wait = wait;
        wait.reset();
        script.items.push_back(item);
        continue;
      }
      if (inner == "Lt" || inner == "Quote" || inner == "Hash") {
        // These three cannot be typed bare, as '<' opens a token, '"' a text and '#' a comment;
        // all three are in the table, so the dereference has a value.
        addKey(*KeyForCharacter(inner == "Lt" ? '<' : inner == "Quote" ? '"' : '#'));
        continue;
      }
      // The digits after F must fill the rest of the token and give 1 to 10; "F01" parses as F1,
      // while "F11" falls to the named keys and is unknown.
      if (inner.size() >= 2 && inner[0] == 'F') {
        int n = 0;
        auto [ptr, ec] = std::from_chars(inner.data() + 1, inner.data() + inner.size(), n);
        if (ec == std::errc() && ptr == inner.data() + inner.size() && n >= 1 && n <= 10) {
          // F1 is 0x3B and F10 is 0x44; these keys carry character 0.
          addKey(PhysicalKey{static_cast<uint8_t>(0x3B + n - 1), 0});
          continue;
        }
      }
      bool found = false;
      for (const NamedKey& k : kNamedKeys) {
        if (inner == k.name) {
          addKey(k.key);
          found = true;
          break;
        }
      }
      if (!found) return error(token, "unknown key name");
      continue;
    }
    // A bare token runs to whitespace or '#' and must be one character long, so "ab" is an error.
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           text[end] != '#')
      ++end;
    // For a vertical tab or form feed, end equals i, so this error is raised with an empty token.
    if (end - i != 1)
      return error(std::string(text.substr(i, end - i)),
                   "a key is one character; write \"text\" for several");
    auto key = KeyForCharacter(c);
    if (!key) return error(std::string(1, c), "no key types this character");
    addKey(*key);
    // One character was consumed.
    ++i;
  }
  // A wait with no item after it is kept apart rather than dropped.
  script.trailingWait = wait;
  return script;
}

}  // namespace spin
