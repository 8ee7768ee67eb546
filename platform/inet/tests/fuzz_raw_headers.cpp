// Raw response heads and redirect targets from a server, and proxy lists
// from settings: every reader must stay inside the bytes it is given.
#include <inet/proxy_list.h>
#include <inet/raw_headers.h>
#include <inet/url.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  inet::StatusCodeOf(block);
  inet::ContentLengthOf(block);
  inet::ContentLengthIsValid(block);
  inet::OffersBasicAuthentication(block);
  if (const auto location = inet::FindHeaderField(block, "Location")) {
    inet::ResolveLocation({inet::Scheme::Http, "127.0.0.1", "/a/b?c", 8080}, *location);
  }
  inet::CrackUrl(block);
  inet::ProxyFor(block, inet::Scheme::Https, 0);
  return 0;
}
