// Key translation under the shift-state byte, and key events.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine/machine.h"
#include "machine/printable.h"
#include "recording/key_script.h"

namespace spin {
namespace {

// Parses a one-token script and returns the key of its first item; std::get throws if the parse
// gives a ScriptError, and at(0) throws if it gives no item, so a bad token fails the test instead
// of yielding some default key.
PhysicalKey Key(const char* scriptToken) {
  auto parsed = ParseKeyScript(scriptToken);
  const auto& script = std::get<KeyScript>(parsed);
  return ScriptItems(script).at(0).key;
}

// The same token "A" gives "A" while the keyboard's caps-lock bit is set and "a" once shiftState
// is cleared, so a letter's case depends on kb.shiftState, not only on how the token was written.
TEST(Keyboard, LettersFollowOurCapsLockNotTheHosts) {
  Keyboard kb;
  kb.shiftState = shiftbit::kCapsLock;
  kb.Press(Key("A"));
  kb.Press(Key("a"));
  kb.shiftState = 0;
  kb.Press(Key("A"));
  ASSERT_EQ(kb.buffer.size(), 3u);
  EXPECT_EQ(kb.buffer[0], "A");
  EXPECT_EQ(kb.buffer[1], "a");
  EXPECT_EQ(kb.buffer[2], "a");
}

// An extended key enters the buffer as a NUL byte followed by its scan code as a character: F1
// gives ';' and Up gives 'H'. Keypad Up without Num Lock reads the same as the grey Up.
TEST(Keyboard, ExtendedKeysReadAsTwoCharacters) {
  Keyboard kb;
  kb.Press(Key("<F1>"));
  kb.Press(Key("<Up>"));
  kb.Press(Key("<KP_Up>"));
  EXPECT_EQ(kb.buffer[0], std::string("\0;", 2));
  EXPECT_EQ(kb.buffer[1], std::string("\0H", 2));
  EXPECT_EQ(kb.buffer[2], std::string("\0H", 2));
}

// Under Num Lock the keypad PgUp types the digit "9", while the grey PgUp still gives NUL and 'I'.
// Caps Lock being set as well changes neither.
TEST(Keyboard, KeypadTypesDigitsUnderNumLock) {
  Keyboard kb;
  kb.shiftState = shiftbit::kCapsLock | shiftbit::kNumLock;
  kb.Press(Key("<KP_PgUp>"));
  kb.Press(Key("<PgUp>"));
  EXPECT_EQ(kb.buffer[0], "9");
  EXPECT_EQ(kb.buffer[1], std::string("\0I", 2));
}

// With trap 1 on and attached, the second F1 never reaches the buffer, whose size stays at the
// first press's 1. Taking the event moves the trap to Held, and FinishHandler returns it to On.
TEST(KeyEvents, FunctionKeyIsReadWhileOffAndTrappedWhileOn) {
  Keyboard kb;
  kb.Press(Key("<F1>"));
  EXPECT_EQ(kb.buffer.size(), 1u);
  kb.SetTrapState(1, TrapState::On);
  kb.traps[1].attached = true;
  kb.Press(Key("<F1>"));
  EXPECT_EQ(kb.buffer.size(), 1u);
  EXPECT_EQ(kb.TakePendingEvent(), 1);
  EXPECT_EQ(kb.traps[1].state, TrapState::Held);
  kb.FinishHandler(1);
  EXPECT_EQ(kb.traps[1].state, TrapState::On);
}

// A Held trap still swallows the key and remembers it. The event comes out of TakePendingEvent
// only after the trap is switched back to On.
TEST(KeyEvents, AHeldEventFiresWhenSwitchedOn) {
  Keyboard kb;
  kb.traps[2].attached = true;
  kb.SetTrapState(2, TrapState::Held);
  kb.Press(Key("<F2>"));
  EXPECT_TRUE(kb.buffer.empty());
  EXPECT_EQ(kb.TakePendingEvent(), 0);
  kb.SetTrapState(2, TrapState::On);
  EXPECT_EQ(kb.TakePendingEvent(), 2);
}

// Trap 5 is on but has no handler attached: the key is still taken from the buffer, yet no event
// is queued and nothing stays pending.
TEST(KeyEvents, AnEventWithoutHandlerConsumesTheKey) {
  Keyboard kb;
  kb.SetTrapState(5, TrapState::On);
  kb.Press(Key("<F5>"));
  EXPECT_TRUE(kb.buffer.empty());
  EXPECT_EQ(kb.TakePendingEvent(), 0);
  EXPECT_FALSE(kb.AnyPending());
}

// The viewer's keys: each trap matches exactly one of the grey block and the
// keypad, and neither while Num Lock is on.
TEST(KeyEvents, TrapPatternsTellGreyBlockFromKeypad) {
  struct Case {
    const char* key;
    uint8_t shiftState;
    int event;
  } cases[] = {
      {"<PgUp>", 0x40, 17},   {"<KP_PgUp>", 0x40, 19},
      {"<PgDn>", 0x40, 18},   {"<KP_PgDn>", 0x40, 20},
      {"<Home>", 0x40, 21},   {"<KP_Home>", 0x40, 22},
      {"<End>", 0x40, 23},    {"<KP_End>", 0x40, 24},
      {"<Up>", 0x40, 15},     {"<KP_Up>", 0x40, 11},
      {"<Down>", 0x40, 16},   {"<KP_Down>", 0x40, 14},
      {"<KP_PgUp>", 0x60, 0}, {"<PgUp>", 0x60, 0},
      {"<PgUp>", 0x00, 0},    {"<KP_Left>", 0x40, 12},
      {"<Left>", 0x40, 0},    {"<PgUp>", 0xC0, 17},  // Insert is left out of the match
  };
  // Pairs for events 15 to 24 in order, passed to DefineTrap. Event 17 (grey PgUp) and event 19
  // (keypad PgUp) share the scan byte 0x49 and differ only in the first byte, 0xC0 against 0x40.
  const uint8_t patterns[][2] = {{0xC0, 0x48}, {0xC0, 0x50}, {0xC0, 0x49}, {0xC0, 0x51},
                                 {0x40, 0x49}, {0x40, 0x51}, {0xC0, 0x47}, {0x40, 0x47},
                                 {0xC0, 0x4F}, {0x40, 0x4F}};
  for (const Case& c : cases) {
    Keyboard kb;
    for (int ev = 15; ev <= 24; ++ev) {
      kb.DefineTrap(ev, patterns[ev - 15][0], patterns[ev - 15][1]);
      kb.SetTrapState(ev, TrapState::On);
    }
    // Events 11 to 14 are switched on without DefineTrap, yet keypad Up, Left and Down match 11,
    // 12 and 14, while grey Left matches nothing.
    for (int ev = 11; ev <= 14; ++ev) kb.SetTrapState(ev, TrapState::On);
    kb.shiftState = c.shiftState;
    // A fresh Keyboard for each case keeps one case's traps from affecting the next. MatchTrap
    // gives 0 when no trap matches, as for PgUp under 0x60, where the extra Num Lock bit stops it.
    EXPECT_EQ(kb.MatchTrap(Key(c.key)), c.event) << c.key << " with " << int(c.shiftState);
  }
}

TEST(KeyScript, TokensAndErrors) {
  auto ok = ParseKeyScript("# a comment\nY <wait 1.5> \"A B\" <Lt> <snap one> <wait 2>");
  ASSERT_TRUE(std::holds_alternative<KeyScript>(ok));
  const KeyScript& s = std::get<KeyScript>(ok);
  const std::vector<ScriptItem> items = ScriptItems(s);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(*items[1].wait, 1.5);
  EXPECT_EQ(items[2].key.scan, 0x39);  // the blank inside the text
  EXPECT_EQ(items[3].line, 2);
  EXPECT_EQ(items[4].key.ch, '<');
  EXPECT_EQ(items[5].snapName, "one");
  const auto firstSnap = std::find_if(
      items.begin(), items.end(), [](const ScriptItem& i) { return i.kind == ScriptItem::Snap; });
  ASSERT_NE(firstSnap, items.end());
  EXPECT_EQ(firstSnap->snapName, "one");
  EXPECT_EQ(*s.trailingWait, 2.0);

  // A token that is too long is cut to 40 characters before "...". "<snap " plus 34 n's makes 40,
  // and one quote plus 39 A's does too.
  struct Bad {
    std::string script;
    int line;
    std::string token;  // as the message shows it
    std::string message;
  } bad[] = {
      {"Y\n<Foo>", 2, "<Foo>", "unknown key name"},
      {"YES", 1, "YES", "a key is one character"},
      {"<wait x>", 1, "<wait x>", "the wait needs a number of seconds"},
      {"<wait -1>", 1, "<wait -1>", "the wait needs a number of seconds"},
      {"<wait 86400.5>", 1, "<wait 86400.5>", "from 0 to 86400"},
      {"<wait 1e308>", 1, "<wait 1e308>", "from 0 to 86400"},
      {"\"open", 1, "\"open", "must end with \""},
      {"<snap ../x>", 1, "<snap ../x>", "into the --out folder itself"},
      {"<snap a/b>", 1, "<snap a/b>", "into the --out folder itself"},
      {"<snap .hidden>", 1, "<snap .hidden>", "not starting with '.'"},
      {"<snap " + std::string(201, 'n') + ">", 1, "<snap " + std::string(34, 'n') + "...",
       "up to 200"},
      {"<F11>", 1, "<F11>", "unknown key name"},
      // A character no key types is named whole, not by its first byte.
      {"\xC3\xA9", 1, "\xC3\xA9", "no key types this character"},
      {"N \"CAF\xC3\xA9\"", 1, "\xC3\xA9", "no key types this character"},
      {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9\xC3\xA9", "a key is one character"},
      // Control characters are shown escaped; a long token is cut.
      {"\x1B[31mRED", 1, "\\x1B[31mRED", "a key is one character"},
      {"N\n\n\"" + std::string(2'000'000, 'A'), 3, "\"" + std::string(39, 'A') + "...",
       "must end with \""},
      {"<Enter\x07>", 1, "<Enter\\x07>", "unknown key name"},
  };
  // Only the script's first 60 bytes are traced, so the two-million-byte case stays readable in a
  // failure.
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.script.substr(0, 60));
    auto r = ParseKeyScript(b.script);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(r));
    const ScriptError& e = std::get<ScriptError>(r);
    EXPECT_EQ(e.line, b.line);
    EXPECT_EQ(e.token, b.token);
    EXPECT_NE(e.message.find(b.message), std::string::npos) << e.message;
  }
  // The edge values must still parse: 0 and 86400 both lie in the wait's range, and '.', '-' and
  // '_' are allowed inside a snap name.
  for (const char* fine : {"<wait 86400>", "<wait 0>", "<snap a.b-c_d>"})
    EXPECT_TRUE(std::holds_alternative<KeyScript>(ParseKeyScript(fine))) << fine;
}

// Empty quoted texts and empty <clock> tokens give no item; a script of
// nothing else is read past them one after another, however many there are.
TEST(KeyScript, EmptyTextsOneAfterAnotherAreReadWithoutDepth) {
  // The 400,000 quote characters make 200,000 empty texts in a row. These, like the 50,000 <clock>
  // tokens, must be skipped without a nesting step per token, leaving only the N.
  std::string quotes(400'000, '"'), clocks;
  for (int i = 0; i < 50'000; ++i) clocks += "<clock>";
  for (const std::string& script : {quotes + "N", clocks + "N"}) {
    auto parsed = ParseKeyScript(script);
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed));
    const std::vector<ScriptItem> items = ScriptItems(std::get<KeyScript>(parsed));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key.ch, 'N');
  }
}

TEST(Printable, ShowsTextFromOutsideSafely) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // printable UTF-8 as it is
      {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\u{009B}31m"},  // a C1 control, the CSI of some terminals
      {"\xE2\x80\xAE"
       "evil",
       "\\u{202E}evil"},  // right-to-left override
      {"\xEF\xBB\xBF"
       "bom",
       "\\u{FEFF}bom"},
      {"\xC3", "\\xC3"},                             // cut short
      {"\xC3\x28", "\\xC3("},                        // not a continuation byte
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xFF\xFE", "\\xFF\\xFE"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'x'), std::string(40, 'x') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
  // A byte that is no character counts as one when the text is cut.
  std::string escaped;
  // Fifty lone 0xE9 bytes show as 40 four-character escapes and "...". The cut counts the 40 bytes
  // as characters, not the 160 characters of their escapes.
  for (int i = 0; i < 40; ++i) escaped += "\\xE9";
  EXPECT_EQ(Printable(std::string(50, '\xE9')), escaped + "...");
}

}  // namespace
}  // namespace spin
