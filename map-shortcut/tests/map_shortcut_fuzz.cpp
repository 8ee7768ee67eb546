// Any bytes as a map shortcut file, and any text as one of its numbers.
#include <map_shortcut/map_shortcut.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/map_shortcut_fuzz." + std::to_string(getpid()) + ".llx";
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    map_shortcut::Read(path);
    std::remove(path.c_str());
  }
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  map_shortcut::ParseNumber(text);
  return 0;
}
