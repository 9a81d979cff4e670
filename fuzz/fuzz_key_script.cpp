// The key script parser on any text: a script or an error, never a crash or
// a hang.
#include <cstdint>
#include <string_view>

#include "recording/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)spin::ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
