// Writing a reply into the disk cache through the cache object, at a typical
// unit's 20 KB and at 2 MB, each time replacing the entry of the same URL as
// a unit fetched again does; the baseline writes the same bytes with one
// pwrite into a file that already has their size.
#include <FenricCacheCtrl/FenricCacheCtrl.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <kernel/unique_fd.h>
#include <memblock/blocks.h>
#include <zn_testing/temp_root.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ratio_reporter.h"

namespace {

constexpr char16_t kUrl[] = u"http://127.0.0.1/cgi-bin/GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=3&Xpos=12&Ypos=7";
constexpr char kHeader[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
// Large enough for a few 2 MB entries.
constexpr LONG kCacheMegabytes = 64;

std::vector<uint8_t> BodyOf(size_t size) {
  std::vector<uint8_t> body(size);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  return body;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

void CacheObjectWrite(benchmark::State& state) {
  zn_testing::TempDir folder;
  com::ComPtr<ICacheAccessCtrl> cache;
  com::ComPtr<IMemoryBlockObject> head, body;
  const std::vector<uint8_t> bytes = BodyOf(static_cast<size_t>(state.range(0)));
  if (FAILED(com::CreateInstance(CLSID_CacheAccessCtrl, &cache, CLSCTX_INPROC_SERVER)) ||
      FAILED(cache->put_CacheFolder(automation::Bstr::FromUtf8(folder.path().string()).Get())) ||
      FAILED(cache->put_CacheSize(kCacheMegabytes)) || FAILED(memblock::NewBlock(kHeader, sizeof kHeader - 1, &head)) ||
      FAILED(memblock::NewBlock(bytes.data(), bytes.size(), &body)))
    Fail("cannot set up the cache");
  const automation::Bstr url(kUrl);
  for (auto _ : state)
    if (cache->Write(url.Get(), head.Get(), body.Get()) != S_OK) Fail("a write failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(CacheObjectWrite)->Arg(20 * 1024)->Arg(2 * 1024 * 1024);

void PwriteSameBytes(benchmark::State& state) {
  zn_testing::TempDir dir;
  const std::vector<uint8_t> bytes = BodyOf(static_cast<size_t>(state.range(0)));
  const kernel::UniqueFd fd(::open((dir.path() / "entry.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  const auto write = [&] {
    return ::pwrite(fd.get(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  };
  if (!fd || !write()) Fail("cannot write the file");
  for (auto _ : state)
    if (!write()) Fail("a write failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(PwriteSameBytes)->Arg(20 * 1024)->Arg(2 * 1024 * 1024);

}  // namespace

int main(int argc, char** argv) {
  // The build tree's registry names the cache and memory-block classes,
  // unless the caller chose another.
  ::setenv("ZN_REGISTRY_ROOT", ZN_BUILD_REGISTRY, 0);
  return RunWithRatios(argc, argv, "PwriteSameBytes");
}
