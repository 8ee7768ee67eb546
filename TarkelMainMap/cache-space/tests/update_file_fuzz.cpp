// Any bytes as the body of the update information file.
#include "update_file.h"

#include "in_process_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zn_xml::InProcessDocument dom;
  cache_space::ReadReleaseDate(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
