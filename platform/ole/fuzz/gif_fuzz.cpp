// Arbitrary bytes as a ".gif" file.
#include "image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ole::DecodeGif(std::span(data, size));
  return 0;
}
