// Reading one class's server path, as every activation does: from a hive of
// many registered classes (5.5 MB), from a hive of one class, and, as the
// baseline, reading a small file.
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <kernel/unique_fd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "ratio_reporter.h"

namespace {

constexpr char kPath[] = "CLSID\\{00000000-0000-0000-0000-000000000007}\\InprocServer32";

// A machine hive registering `classes` classes, each with its server path.
void WriteHive(const std::filesystem::path& root, int classes) {
  std::ofstream out(root / "HKLM.hive", std::ios::binary);
  out << "zendranet-registry 1\n";
  char clsid[64];
  for (int i = 0; i < classes; ++i) {
    std::snprintf(clsid, sizeof clsid, "{00000000-0000-0000-0000-%012d}", i);
    out << "key \"Software\" \"Classes\" \"CLSID\" \"" << clsid << "\"\nvalue \"\" sz \"Class " << i << "\"\n";
    out << "key \"Software\" \"Classes\" \"CLSID\" \"" << clsid << "\" \"InprocServer32\"\n"
        << "value \"\" sz \"/usr/lib/zendranet/libClass" << i << ".so\"\n"
        << "value \"ThreadingModel\" sz \"Apartment\"\n";
  }
}

void ReadServerPath(benchmark::State& state, int classes) {
  zn_testing::ScopedRegistryRoot root;
  WriteHive(root.path(), classes);
  for (auto _ : state) {
    auto path = registry::ReadText(HKEY_CLASSES_ROOT, kPath);
    if (!path) std::abort();
    benchmark::DoNotOptimize(path->data());
  }
}

void ReadServerPathAmongManyClasses(benchmark::State& state) { ReadServerPath(state, 20000); }
BENCHMARK(ReadServerPathAmongManyClasses);

void ReadServerPathOfOneClass(benchmark::State& state) { ReadServerPath(state, 8); }
BENCHMARK(ReadServerPathOfOneClass);

void ReadSmallFile(benchmark::State& state) {
  zn_testing::TempDir dir;
  const auto path = dir.path() / "small";
  std::ofstream(path, std::ios::binary) << "zendranet-registry 1\n";
  char buffer[64];
  for (auto _ : state) {
    const kernel::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::pread(fd.get(), buffer, sizeof buffer, 0) <= 0) std::abort();
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(ReadSmallFile);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "ReadSmallFile"); }
