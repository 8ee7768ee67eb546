// Route tables as the kernel might write them, or anything at all.
#include <inet/connection_state.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  inet::DefaultRouteInterfaces(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
