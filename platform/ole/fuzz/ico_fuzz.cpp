// Arbitrary bytes as a ".ico" file.
#include "image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ole::DecodeIco(std::span(data, size));
  return 0;
}
