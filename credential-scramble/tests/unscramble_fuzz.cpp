// Feeds arbitrary text to the unscramble with an output buffer of exactly the
// capacity passed (the input's length, one less or one more, chosen by the
// first byte), so any write past it is caught. Every call must give -1 or a
// zero-terminated text of the returned length that scrambles and unscrambles
// back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "credential_scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int capacity = static_cast<int>(std::strlen(text.c_str())) + data[0] % 3 - 1;
  std::vector<char> out(capacity > 0 ? capacity : 1);
  const int n = UnscrambleRecord(text.c_str(), out.data(), capacity);
  if (n == -1) return 0;
  if (n < 1 || n >= capacity || out[n] != '\0' || std::strlen(out.data()) != static_cast<size_t>(n)) abort();

  std::vector<char> again(4 * n + 16);
  if (ScrambleRecord(out.data(), again.data(), static_cast<int>(again.size()), [] { return 17u; }) < 0) abort();
  std::vector<char> restored(again.size());
  if (UnscrambleRecord(again.data(), restored.data(), static_cast<int>(restored.size())) != n ||
      std::memcmp(restored.data(), out.data(), n + 1) != 0)
    abort();
  return 0;
}
