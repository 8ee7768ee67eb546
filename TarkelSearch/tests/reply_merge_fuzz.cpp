// Search replies are the server's text: any two of them merge or are
// refused, without reading outside them.
#include "reply_merge.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t half = size / 2;
  const auto merged = tarkel_search::MergeReplies({text.substr(0, half), text.substr(half)});
  if (merged && merged->size() > size) __builtin_trap();
  return 0;
}
