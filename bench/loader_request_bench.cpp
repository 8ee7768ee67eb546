// Cached requests of typical unit replies (20 KB) through the loader: one URL
// asked again and again (the best case) from another process (the loader
// program) and in process (the loader object linked in); the URLs of a whole
// view asked in turn, in process; and, as the baseline, reading the same bytes
// from a file (and from one file per URL of the view, taken in turn).
#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/class_factory.h>
#include <com/object.h>
#include <com/taskmem.h>
#include <kernel/unique_fd.h>
#include <loader_proxy.h>
#include <memblock/blocks.h>
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>
#include <zn_testing/temp_root.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "copying_callback.h"
#include "ratio_reporter.h"

namespace {

constexpr char16_t kUrl[] = u"http://127.0.0.1/units/typical";
// A 1920 x 1080 view takes 7 x 6 units of 320 x 240 with its neighbours.
constexpr int kViewColumns = 7;
constexpr int kViewRows = 6;
constexpr char kHeader[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";

// The body of a typical unit reply: 20 KB.
std::vector<uint8_t> TypicalUnit() {
  std::vector<uint8_t> body(20 * 1024);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  return body;
}

// The unit URLs of one view, as the map object asks for them.
std::vector<automation::Bstr> ViewUrls() {
  std::vector<automation::Bstr> urls;
  char url[160];
  for (int y = 0; y < kViewRows; ++y)
    for (int x = 0; x < kViewColumns; ++x) {
      std::snprintf(url, sizeof url,
                    "http://127.0.0.1/cgi-bin/GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=3&Xpos=%d&Ypos=%d", 10 + x,
                    5 + y);
      urls.push_back(automation::Bstr::FromUtf8(url));
    }
  return urls;
}

// A loader whose cache, in a folder of its own, holds the typical unit under
// each of `urls`.
struct CachedLoader {
  CachedLoader(com::ComPtr<ILoaderProxy> proxy, std::vector<automation::Bstr> urls)
      : proxy(std::move(proxy)), urls(std::move(urls)) {
    com::ComPtr<ICacheAccessCtrl> cache;
    com::ComPtr<IMemoryBlockObject> head, body;
    const std::vector<uint8_t> unit = TypicalUnit();
    bool ready = this->proxy &&
                 SUCCEEDED(this->proxy->GetCacheSite(ICacheAccessCtrl::iid,
                                                     reinterpret_cast<void**>(cache.ReleaseAndGetAddressOf()))) &&
                 SUCCEEDED(cache->put_CacheFolder(automation::Bstr::FromUtf8(folder.path().string()).Get())) &&
                 SUCCEEDED(memblock::NewBlock(kHeader, sizeof kHeader - 1, &head)) &&
                 SUCCEEDED(memblock::NewBlock(unit.data(), unit.size(), &body)) && SUCCEEDED(this->proxy.As(&requests));
    for (const auto& url : this->urls) ready = ready && SUCCEEDED(cache->Write(url.Get(), head.Get(), body.Get()));
    if (!ready) {
      std::fprintf(stderr, "cannot set up the loader\n");
      std::exit(1);
    }
  }
  // One request per iteration, taking the URLs in turn.
  void Request(benchmark::State& state) {
    auto callback = com::Make<CopyingCallback>();
    size_t next = 0;
    for (auto _ : state) {
      if (requests->RequestFile(1, urls[next].Get(), callback.Get()) != S_OK) std::abort();
      benchmark::DoNotOptimize(callback->bytes);
      if (++next == urls.size()) next = 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(callback->bytes));
  }

  zn_testing::TempDir folder;
  com::ComPtr<ILoaderProxy> proxy;
  std::vector<automation::Bstr> urls;
  com::ComPtr<INetAccessCtrl> requests;
};

std::vector<automation::Bstr> OneUrl() {
  std::vector<automation::Bstr> urls;
  urls.emplace_back(kUrl);
  return urls;
}

// The loader object linked in, as the loader program holds it.
class InProcessLoader {
 public:
  InProcessLoader() {
    factory_->CreateInstance(nullptr, ILoaderProxy::iid, reinterpret_cast<void**>(proxy_.ReleaseAndGetAddressOf()));
  }
  ~InProcessLoader() { factory_->ReleaseInstance(); }
  const com::ComPtr<ILoaderProxy>& proxy() const { return proxy_; }

 private:
  com::ComPtr<com::SingletonClassFactory<fenric_loader::LoaderProxy>> factory_ =
      com::Make<com::SingletonClassFactory<fenric_loader::LoaderProxy>>();
  com::ComPtr<ILoaderProxy> proxy_;
};

void CachedRequestFromAnotherProcess(benchmark::State& state) {
  com::ComPtr<ILoaderProxy> proxy;
  if (FAILED(com::CreateInstance(CLSID_LoaderProxy, &proxy, CLSCTX_LOCAL_SERVER))) {
    state.SkipWithError("the loader program did not start");
    return;
  }
  CachedLoader(proxy, OneUrl()).Request(state);
}
BENCHMARK(CachedRequestFromAnotherProcess);

void CachedRequestInProcess(benchmark::State& state) {
  const InProcessLoader loader;
  CachedLoader(loader.proxy(), OneUrl()).Request(state);
}
BENCHMARK(CachedRequestInProcess);

void CachedViewInProcess(benchmark::State& state) {
  const InProcessLoader loader;
  CachedLoader(loader.proxy(), ViewUrls()).Request(state);
}
BENCHMARK(CachedViewInProcess);

// Reads the typical unit from `files` files of its own, in turn: an open and
// one read each time.
void ReadFromFiles(benchmark::State& state, int files) {
  zn_testing::TempDir dir;
  const std::vector<uint8_t> unit = TypicalUnit();
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    paths.push_back((dir.path() / ("unit" + std::to_string(i) + ".bin")).string());
    std::ofstream(paths.back(), std::ios::binary).write(reinterpret_cast<const char*>(unit.data()), unit.size());
  }
  std::vector<uint8_t> buffer(unit.size());
  size_t next = 0;
  for (auto _ : state) {
    const kernel::UniqueFd fd(::open(paths[next].c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::pread(fd.get(), buffer.data(), buffer.size(), 0) != static_cast<ssize_t>(buffer.size())) std::abort();
    benchmark::DoNotOptimize(buffer.data());
    if (++next == paths.size()) next = 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(unit.size()));
}

void ReadSameBytesFromFile(benchmark::State& state) { ReadFromFiles(state, 1); }
BENCHMARK(ReadSameBytesFromFile);

void ReadViewFromFiles(benchmark::State& state) { ReadFromFiles(state, kViewColumns * kViewRows); }
BENCHMARK(ReadViewFromFiles);

}  // namespace

int main(int argc, char** argv) {
  // The build tree's registry names the loader program and the classes it
  // creates, unless the caller chose another.
  ::setenv("ZN_REGISTRY_ROOT", ZN_BUILD_REGISTRY, 0);
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  return RunWithRatios(argc, argv, "ReadSameBytesFromFile");
}
