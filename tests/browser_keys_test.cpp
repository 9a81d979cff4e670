// The browser's key-downs as the keys the program reads.
#include "frontends/web/browser_keys.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace spin {
namespace {

// What the program reads for a browser key-down, with its Caps Lock on and
// its Num Lock off as it keeps them; "none" when the key is left to the
// browser.
std::string Reads(const BrowserKey& browserKey) {
  const std::optional<PhysicalKey> key = KeyFromBrowser(browserKey);
  if (!key) return "none";
  Keyboard kb;
  kb.shiftState = shiftbit::kCapsLock;
  kb.Press(*key);
  return kb.buffer.empty() ? "nothing" : kb.buffer.front();
}

std::string Ext(char scanCode) { return std::string(1, '\0') + scanCode; }

TEST(BrowserKeys, WhatTheProgramReads) {
  struct Case {
    BrowserKey key;
    std::string reads;
  } cases[] = {
      // Letters: the plain key is the capital (Caps Lock), Shift the small letter.
      {{.code = "KeyA", .key = "a"}, "A"},
      {{.code = "KeyA", .key = "A", .shift = true}, "a"},
      // The host's own Caps Lock gives "A" without Shift: still the plain key.
      {{.code = "KeyA", .key = "A"}, "A"},
      {{.code = "Digit1", .key = "1"}, "1"},
      {{.code = "Digit1", .key = "!", .shift = true}, "!"},
      {{.code = "Space", .key = " "}, " "},
      {{.code = "Quote", .key = "\""}, "\""},
      // Another layout: what it types counts, not where the key is.
      {{.code = "KeyQ", .key = "a"}, "A"},
      {{.code = "Digit2", .key = "\xC3\xA9"}, "\x82"},     // é, code page 437's 0x82
      {{.code = "Backslash", .key = "\xC2\xA3"}, "\x9C"},  // £
      {{.code = "KeyE", .key = "\xE2\x82\xAC", .ctrl = true, .alt = true, .altGraph = true},
       "none"},  // € is not in code page 437
      {{.code = "KeyQ", .key = "@", .ctrl = true, .alt = true, .altGraph = true}, "@"},
      // Keys that type nothing, by their place.
      {{.code = "Enter", .key = "Enter"}, "\r"},
      {{.code = "NumpadEnter", .key = "Enter", .location = 3}, "\r"},
      {{.code = "Escape", .key = "Escape"}, "\x1b"},
      {{.code = "Backspace", .key = "Backspace"}, "\b"},
      {{.code = "Tab", .key = "Tab"}, "\t"},
      {{.code = "Tab", .key = "Tab", .shift = true}, Ext(0x0F)},
      {{.code = "F1", .key = "F1"}, Ext(0x3B)},
      {{.code = "F5", .key = "F5"}, Ext(0x3F)},
      {{.code = "F10", .key = "F10"}, Ext(0x44)},
      {{.code = "ArrowUp", .key = "ArrowUp"}, Ext(0x48)},
      {{.code = "PageDown", .key = "PageDown"}, Ext(0x51)},
      {{.code = "Delete", .key = "Delete"}, Ext(0x53)},
      // The keypad: its digit when the host's Num Lock types one, else its
      // cursor function.
      {{.code = "Numpad8", .key = "8", .location = 3, .numLock = true}, "8"},
      {{.code = "Numpad8", .key = "ArrowUp", .location = 3}, Ext(0x48)},
      {{.code = "Numpad8", .key = "ArrowUp", .location = 3, .shift = true, .numLock = true},
       Ext(0x48)},
      {{.code = "Numpad8", .key = "ArrowUp", .location = 3, .shift = true}, "8"},
      {{.code = "Numpad5", .key = "Clear", .location = 3}, Ext(0x4C)},
      {{.code = "NumpadDecimal", .key = ",", .location = 3, .numLock = true}, "."},
      {{.code = "NumpadAdd", .key = "+", .location = 3}, "+"},
      // Left to the browser: shortcuts, keys the PC lacks, dead keys.
      {{.code = "KeyR", .key = "r", .ctrl = true}, "none"},
      {{.code = "KeyA", .key = "a", .alt = true}, "none"},
      {{.code = "KeyC", .key = "c", .meta = true}, "none"},
      {{.code = "F11", .key = "F11"}, "none"},
      {{.code = "F12", .key = "F12"}, "none"},
      {{.code = "ShiftLeft", .key = "Shift", .shift = true}, "none"},
      {{.code = "BracketLeft", .key = "Dead"}, "none"},
      {{.code = "", .key = "Unidentified"}, "none"},
      {{.code = "KeyA", .key = "\xE3\x81\x82"}, "none"},  // あ
  };
  for (const Case& c : cases) EXPECT_EQ(Reads(c.key), c.reads) << c.key.code << " / " << c.key.key;
}

TEST(BrowserKeys, GreyAndKeypadKeysStayApart) {
  const auto grey = KeyFromBrowser({.code = "ArrowLeft", .key = "ArrowLeft"});
  const auto pad = KeyFromBrowser({.code = "Numpad4", .key = "ArrowLeft", .location = 3});
  ASSERT_TRUE(grey && pad);
  EXPECT_TRUE(grey->grey);
  EXPECT_FALSE(grey->keypad);
  EXPECT_TRUE(pad->keypad);
  EXPECT_FALSE(pad->grey);
  EXPECT_EQ(pad->keypadDigit, '4');
  EXPECT_TRUE(KeyFromBrowser({.code = "Enter", .key = "Enter", .location = 3})->grey);
  EXPECT_FALSE(KeyFromBrowser({.code = "Enter", .key = "Enter"})->grey);
}

}  // namespace
}  // namespace spin
