// Hand-over texts of any bytes: accepted ones are UTF-8 of at most the limit
// in Japanese code page bytes and end before any zero byte.
#include "hand_over.h"

#include <kernel/codepage.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const COPYDATASTRUCT copy{0, static_cast<DWORD>(bytes.size()), bytes.data()};
  const auto text = main_map_input::HandOverText(&copy);
  if (!text) return 0;
  const auto wide = kernel::Utf8ToUtf16(*text);
  if (!wide || text->find('\0') != std::string::npos ||
      kernel::Cp932Prefix(*wide, main_map_input::kHandOverLimit).size() != wide->size())
    std::abort();
  return 0;
}
