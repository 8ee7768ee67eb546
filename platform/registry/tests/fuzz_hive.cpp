// Parses arbitrary text as a hive file; whatever parses must serialize to a
// text that parses to the same hive and serializes identically.
#include "hive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto hive = registry::detail::ParseHive(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!hive) return 0;
  std::string text = registry::detail::SerializeHive(*hive);
  auto again = registry::detail::ParseHive(text);
  if (!again || registry::detail::SerializeHive(*again) != text) std::abort();
  return 0;
}
