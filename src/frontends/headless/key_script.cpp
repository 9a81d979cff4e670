/*
 * Reads a key script one item at a time. Each call to KeyScriptReader::Next skips blanks, newlines
 * and # comments, then returns a key, a snapshot, the end, or an error with its line and token.
 * The reader keeps its place between calls, along with the line count, the waits summed since the
 * last item, and, inside a quoted text, where the quote ends, so a quote yields one key per call.
 * Waits are not items: they attach to the next item, and any after the last item become the
 * script's trailing wait.
 */
#include "frontends/headless/key_script.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "machine/decimal.h"
#include "machine/keys.h"
#include "machine/printable.h"

namespace spin {

namespace {

// The longest snapshot name: its files' names stay well inside what a file
// system allows.
constexpr size_t kMaxSnapName = 200;

// Where the token opened at `open` is closed by `mark` on the same line, or npos.
size_t Closing(std::string_view text, size_t open, char mark) {
  size_t close = text.find(mark, open + 1);
  size_t nl = text.find('\n', open + 1);
  // A newline before the mark leaves the token unclosed; with neither found, both are npos and
  // npos is returned.
  return nl < close ? std::string_view::npos : close;
}

std::string_view RestOfLine(std::string_view text, size_t from) {
  // With no newline left, find gives npos and substr keeps the rest of the text.
  return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

KeyScriptReader::Result KeyScriptReader::Next(ScriptItem& item, ScriptError& error) {
  const std::string_view text = text_;
  size_t& i = at_;
  // An item takes the wait written before it and the line it stands on.
  auto take = [&](ScriptItem::Kind kind, const PhysicalKey& key, std::string snapName) {
    item.kind = kind;
    item.key = key;
    item.snapName = std::move(snapName);
    item.wait = wait_;
    item.line = line_;
    // Clearing the wait here gives each wait to one item only; a wait still held when the text
    // ends is what TrailingWait reports.
    wait_.reset();
    return Item;
  };
  auto fail = [&](std::string_view token, std::string message) {
    error = ScriptError{line_, Printable(token), std::move(message)};
    return Error;
  };
  if (inQuote_) {
    // Each call inside a quote types the byte at i and steps one on, so "ab" takes three calls: a,
    // b, then the step past the closing quote and on to the next token.
    if (i < quoteEnd_) {
      auto key = KeyForCharacter(text[i]);
      if (!key)
        return fail(text.substr(i, CharacterLength(text, i)), "no key types this character");
      ++i;
      return take(ScriptItem::Key, *key, {});
    }
    inQuote_ = false;
    // Past the closing quote; an empty quote lands here on its first call and yields no item.
    i = quoteEnd_ + 1;
  }
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line_;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '"') {
      size_t close = Closing(text, i, '"');
      if (close == std::string_view::npos)
        return fail(RestOfLine(text, i), "a quoted text must end with \" on the same line");
      // Its characters are typed one item at a time.
      inQuote_ = true;
      quoteEnd_ = close;
      ++i;
      // The call enters the quote branch above, which types the first character or, for "", moves
      // past it and reads on.
      return Next(item, error);
    }
    if (c == '<') {
      size_t close = Closing(text, i, '>');
      if (close == std::string_view::npos)
        return fail(RestOfLine(text, i), "a <...> token must end with > on the same line");
      const std::string_view token = text.substr(i, close - i + 1);
      const std::string_view inner = text.substr(i + 1, close - i - 1);
      i = close + 1;
      if (inner.starts_with("wait ")) {
        const std::optional<double> s = ParseDecimal(std::string(inner.substr(5)));
        if (!s || !(*s >= 0) || !(*s <= kMaxScriptSeconds))
          return fail(token, "the wait needs a number of seconds from 0 to 86400 (a day)");
        // Consecutive waits add up: <wait 1><wait 0.5> gives the next item a wait of 1.5 seconds.
        // The negated comparisons above also reject NaN.
        wait_ = wait_.value_or(0) + *s;
        continue;
      }
      if (inner.starts_with("snap ")) {
        const std::string_view name = inner.substr(5);
        bool ok = !name.empty();
        for (char n : name)
          if (!(std::isalnum(static_cast<unsigned char>(n)) || n == '-' || n == '_' || n == '.'))
            ok = false;
        // An empty name has already cleared ok, so name[0] is read only when the name has a
        // character.
        if (!ok || name[0] == '.' || name.size() > kMaxSnapName)
          return fail(token,
                      "a snapshot name is up to 200 letters, digits, '-', '_' and '.', not "
                      "starting with '.'; its files go into the --out folder itself");
        return take(ScriptItem::Snap, {}, std::string(name));
      }
      std::optional<PhysicalKey> key = KeyNamed(std::string(inner));
      if (!key) return fail(token, "unknown key name");
      return take(ScriptItem::Key, *key, {});
    }
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           text[end] != '#')
      ++end;
    const std::string_view token = text.substr(i, end - i);
    // The token runs to a blank or '#' and must be exactly the one character starting at i, its
    // length in bytes given by CharacterLength.
    if (end - i != CharacterLength(text, i))
      return fail(token, "a key is one character; write \"text\" for several");
    auto key = KeyForCharacter(c);
    if (!key) return fail(token, "no key types this character");
    ++i;
    return take(ScriptItem::Key, *key, {});
  }
  return End;
}

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text) {
  KeyScript script;
  KeyScriptReader reader(text);
  ScriptItem item;
  ScriptError error;
  for (;;) {
    const KeyScriptReader::Result result = reader.Next(item, error);
    // Items are read only to find the first error; the host reads them again from the text as the
    // run goes.
    if (result == KeyScriptReader::Error) return error;
    if (result == KeyScriptReader::End) break;
  }
  script.text = text;
  script.trailingWait = reader.TrailingWait();
  return script;
}

std::vector<ScriptItem> ScriptItems(const KeyScript& script) {
  std::vector<ScriptItem> items;
  KeyScriptReader reader(script.text);
  ScriptItem item;
  ScriptError error;
  while (reader.Next(item, error) == KeyScriptReader::Item) items.push_back(item);
  return items;
}

}  // namespace spin
