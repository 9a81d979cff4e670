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
  return nl < close ? std::string_view::npos : close;
}

std::string_view RestOfLine(std::string_view text, size_t from) {
  return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text) {
  KeyScript script;
  std::optional<double> wait;
  int line = 1;
  size_t i = 0;
  // An item takes the wait written before it and the line it stands on.
  auto add = [&](ScriptItem item) {
    item.wait = wait;
    item.line = line;
    wait.reset();
    script.items.push_back(std::move(item));
  };
  auto addKey = [&](const PhysicalKey& key) {
    ScriptItem item;
    item.key = key;
    add(std::move(item));
  };
  auto error = [&](std::string_view token, std::string message) {
    return ScriptError{line, Printable(token), std::move(message)};
  };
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
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '"') {
      size_t close = Closing(text, i, '"');
      if (close == std::string_view::npos)
        return error(RestOfLine(text, i), "a quoted text must end with \" on the same line");
      for (size_t k = i + 1; k < close; ++k) {
        auto key = KeyForCharacter(text[k]);
        if (!key)
          return error(text.substr(k, CharacterLength(text, k)), "no key types this character");
        addKey(*key);
      }
      i = close + 1;
      continue;
    }
    if (c == '<') {
      size_t close = Closing(text, i, '>');
      if (close == std::string_view::npos)
        return error(RestOfLine(text, i), "a <...> token must end with > on the same line");
      std::string token(text.substr(i, close - i + 1));
      std::string inner(text.substr(i + 1, close - i - 1));
      i = close + 1;
      if (inner.rfind("wait ", 0) == 0) {
        std::string number = inner.substr(5);
        const std::optional<double> s = ParseDecimal(number);
        if (!s || !(*s >= 0) || !(*s <= kMaxScriptSeconds))
          return error(token, "the wait needs a number of seconds from 0 to 86400 (a day)");
        wait = wait.value_or(0) + *s;
        continue;
      }
      if (inner.rfind("snap ", 0) == 0) {
        std::string name = inner.substr(5);
        bool ok = !name.empty();
        for (char n : name)
          if (!(std::isalnum(static_cast<unsigned char>(n)) || n == '-' || n == '_' || n == '.'))
            ok = false;
        if (!ok || name[0] == '.' || name.size() > kMaxSnapName)
          return error(token,
                       "a snapshot name is up to 200 letters, digits, '-', '_' and '.', not "
                       "starting with '.'; its files go into the --out folder itself");
        ScriptItem item;
        item.kind = ScriptItem::Snap;
        item.snapName = name;
        add(std::move(item));
        continue;
      }
      std::optional<PhysicalKey> key = KeyNamed(inner);
      if (!key) return error(token, "unknown key name");
      addKey(*key);
      continue;
    }
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           text[end] != '#')
      ++end;
    const std::string_view token = text.substr(i, end - i);
    if (end - i != CharacterLength(text, i))
      return error(token, "a key is one character; write \"text\" for several");
    auto key = KeyForCharacter(c);
    if (!key) return error(token, "no key types this character");
    addKey(*key);
    ++i;
  }
  script.trailingWait = wait;
  return script;
}

}  // namespace spin
