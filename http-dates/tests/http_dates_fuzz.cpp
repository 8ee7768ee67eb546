// Feeds arbitrary bytes to the date parser and the header-field search, both as
// a zero-terminated text and as an exact-size block, and checks that every
// date found lies in the range the parser accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http_date.h"

namespace {

constexpr DATE kLastDate = 2958465.0 + 86399.0 / 86400.0;  // 9999-12-31 23:59:59

void CheckDate(DATE d) {
  if (!(d == 0 || (d >= 2.0 && d <= kLastDate))) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDate(ParseHttpDate(text.c_str()));
  for (const char* field : {"Last-Modified:", "Expires:", ""}) {
    DATE out = -1;
    const int result = FindHttpDateField(data, size, field, &out);
    if (result == 0)
      CheckDate(out);
    else if (result != 1 || out != -1)
      abort();
  }
  return 0;
}
