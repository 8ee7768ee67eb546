// Arbitrary bytes as a ".bmp" file.
#include "image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ole::DecodeBmp(std::span(data, size));
  return 0;
}
