// Requests and answers as a peer process may send them.
#include "copy_data_wire.h"

#include <cstdlib>

// Both decoders see the same input, and whatever one accepts must encode back to exactly those
// bytes; a mismatch aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (auto request = instance::DecodeRequest(bytes)) {
    if (request->bytes.size() > instance::kMaxCopyData ||
        instance::EncodeRequest(*request) != std::vector(data, data + size))
      std::abort();
  }
  if (auto answer = instance::DecodeAnswer(bytes)) {
    if (instance::EncodeAnswer(*answer) != std::vector(data, data + size)) std::abort();
  }
  return 0;
}
