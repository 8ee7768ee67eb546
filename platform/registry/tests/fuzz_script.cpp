// Parses arbitrary text as a registration script (nothing is applied).
#include "script.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const registry::detail::ScriptVariables variables{{"MODULE", "/usr/lib/libx.so"}, {"A", "%B%"}};
  registry::detail::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), variables);
  return 0;
}
