// Name lists come from the caller as bytes ended by two zeros; a list that
// does not end inside its buffer must be refused without reading past it.
#include "../src/name_list.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // an empty vector has no buffer to read
  // A copy of exactly `size` bytes, so any read past the end is caught.
  std::vector<char> list(data, data + size);
  const auto names = fileop::ReadNameList(list.data(), list.size());
  if (names) {
    size_t bytes = 1;
    for (const std::string& name : *names) {
      if (name.empty() || name.find('\0') != std::string::npos) __builtin_trap();
      bytes += name.size() + 1;
    }
    if (bytes > size) __builtin_trap();
  }
  return 0;
}
