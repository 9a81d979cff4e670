// The keyboard: a key pressed made into what the program reads (its
// characters, or the key event it sets off), and the console's reading of
// keys and waiting for them.
#include "machine/console.h"
#include "machine/machine.h"

namespace spin {

std::string Keyboard::Translate(const PhysicalKey& key) const {
  const bool shift = key.shift;
  if (key.keypad && !key.grey) {
    // The keypad types its digit under Num Lock (Shift inverts it).
    bool numLock = (shiftState & shiftbit::kNumLock) != 0;
    if (numLock != shift && key.keypadDigit)
      return std::string(1, static_cast<char>(key.keypadDigit));
  }
  if (key.ch == 0) return std::string{'\0', static_cast<char>(key.scan)};
  char c = static_cast<char>(key.ch);
  if (c >= 'A' && c <= 'Z') {
    bool caps = (shiftState & shiftbit::kCapsLock) != 0;
    if (caps == shift) c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string(1, c);
}

int Keyboard::MatchTrap(const PhysicalKey& key) const {
  // F1-F10 fire whatever the shift state.
  if (key.ch == 0 && key.scan >= scan::kF1 && key.scan <= scan::kF10) {
    int ev = key.scan - scan::kF1 + 1;
    if (traps[ev].state != TrapState::Off) return ev;
  }
  // The predefined cursor keys are the keypad's only, and only while they
  // send cursor codes (Num Lock off).
  bool numLock = (shiftState & shiftbit::kNumLock) != 0;
  if (key.keypad && !key.grey && numLock == key.shift) {
    int ev = 0;
    switch (key.scan) {
      case scan::kUp: ev = 11; break;
      case scan::kLeft: ev = 12; break;
      case scan::kRight: ev = 13; break;
      case scan::kDown: ev = 14; break;
      default: break;
    }
    if (ev && traps[ev].state != TrapState::Off) return ev;
  }
  // User-defined: the exact pattern, Scroll Lock and Insert left out, either
  // Shift counting as both, 0x80 for the grey block.
  uint8_t state = shiftState & static_cast<uint8_t>(~(shiftbit::kScrollLock | shiftbit::kInsert));
  state &= static_cast<uint8_t>(~(shiftbit::kLeftShift | shiftbit::kRightShift));
  if (key.shift) state |= shiftbit::kLeftShift | shiftbit::kRightShift;
  if (key.grey) state |= shiftbit::kGreyBlock;
  for (int ev = 15; ev <= kTrapCount; ++ev) {
    const KeyTrap& t = traps[ev];
    if (t.defined && t.state != TrapState::Off && t.scanCode == key.scan && t.pattern == state)
      return ev;
  }
  return 0;
}

void Keyboard::Press(const PhysicalKey& key) {
  ++keysPressed;
  if (pressLog) pressLog->push_back(key);
  if (int ev = MatchTrap(key)) {
    KeyTrap& t = traps[ev];
    if (t.attached || t.state == TrapState::Held) t.pending = true;
    return;
  }
  buffer.push_back(Translate(key));
  // The BIOS buffer holds 15 keys; further presses are lost.
  if (buffer.size() > 15) buffer.pop_back();
}

bool Keyboard::AnyPending() const {
  for (int ev = 1; ev <= kTrapCount; ++ev)
    if (traps[ev].pending && traps[ev].state == TrapState::On) return true;
  return false;
}

int Keyboard::TakePendingEvent() {
  for (int ev = 1; ev <= kTrapCount; ++ev) {
    KeyTrap& t = traps[ev];
    if (!t.pending || t.state != TrapState::On) continue;
    t.pending = false;
    t.state = TrapState::Held;
    return ev;
  }
  return 0;
}

void Keyboard::FinishHandler(int event) {
  KeyTrap& t = traps[event];
  if (t.state == TrapState::Held) t.state = TrapState::On;
}

void Keyboard::SetTrapState(int event, TrapState state) {
  KeyTrap& t = traps[event];
  t.state = state;
  // Held keeps a press pending; switching on makes it fire at once, unless
  // there is no handler for it.
  if (state == TrapState::Off || (state == TrapState::On && !t.attached)) t.pending = false;
}

void Keyboard::DefineTrap(int event, uint8_t pattern, uint8_t scanCode) {
  KeyTrap& t = traps[event];
  t.defined = true;
  t.pattern = pattern;
  t.scanCode = scanCode;
}

std::string Console::Inkey() {
  host_.BeforeKeyRead(m_);
  auto& buf = m_.keyboard.buffer;
  if (buf.empty()) return {};
  std::string k = std::move(buf.front());
  buf.pop_front();
  return k;
}

void Console::WaitForKey(double until) { host_.WaitUntil(m_, until, true); }

void Console::WaitAnyKey() {
  while (Inkey().empty()) WaitForKey();
}

}  // namespace spin
