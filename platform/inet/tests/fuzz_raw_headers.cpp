// Raw response heads and redirect targets from a server: every reader must
// stay inside the bytes it is given.
#include <inet/raw_headers.h>
#include <inet/url.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  inet::StatusCodeOf(block);
  inet::ContentLengthOf(block);
  inet::OffersBasicAuthentication(block);
  if (const auto location = inet::FindHeaderField(block, "Location")) {
    inet::ResolveLocation({inet::Scheme::Http, "127.0.0.1", "/a/b?c"}, *location);
  }
  inet::CrackUrl(block);
  return 0;
}
