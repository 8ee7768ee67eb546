// Any bytes as a map shortcut file, and any text as one of its numbers.
#include <map_shortcut/map_shortcut.h>

#include "in_process_document.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zn_xml::InProcessDocument dom;
  static const std::string path = (dom.files.path() / "fuzz.llx").string();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    map_shortcut::Read(path);
  }
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  map_shortcut::ParseNumber(text);
  return 0;
}
