// Reading keys, and waiting for them.
#include "machine/console.h"

namespace spin {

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
