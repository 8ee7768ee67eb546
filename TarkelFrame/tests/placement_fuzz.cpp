// Reads arbitrary text (UTF-16, two bytes a unit) as a stored placement: a
// text that is read must write back to a text that reads the same again.
#include "placement.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  const auto placement = tarkel_frame::ParsePlacement(text);
  if (!placement) return 0;
  const std::u16string written = tarkel_frame::FormatPlacement(*placement);
  const auto again = tarkel_frame::ParsePlacement(written);
  if (!again || tarkel_frame::FormatPlacement(*again) != written) abort();
  return 0;
}
