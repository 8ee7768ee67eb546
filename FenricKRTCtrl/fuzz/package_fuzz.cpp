// Arbitrary bytes as a package file, indexed, then asked for the unit its
// first tile would lie in at every level.
#include "krt_index.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/zn_krt_fuzz_" + std::to_string(::getpid()) + ".krt";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  krt::Index index;
  const std::atomic<bool> go_on{false};
  index.AddFile(path, go_on);
  index.SortTables();
  for (int i = 0; i < krt::kLevelCount; ++i) {
    const auto& table = index.table(i);
    if (table.empty()) continue;
    index.FindTiles(table.front().box.x0 / 900, table.front().box.y0 / 600, i);
  }
  ::unlink(path.c_str());
  return 0;
}
