// A cached request of a typical unit reply (20 KB) through the loader:
// from another process (the loader program), in process (the loader object
// linked in), and, as the baseline, reading the same bytes from a file.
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
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ratio_reporter.h"

namespace {

constexpr char16_t kUrl[] = u"http://127.0.0.1/units/typical";
constexpr char kHeader[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";

// The body of a typical unit reply: 20 KB.
std::vector<uint8_t> TypicalUnit() {
  std::vector<uint8_t> body(20 * 1024);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  return body;
}

// Copies the body out, as a client does during the callback.
class CopyingCallback : public com::Object<INetAccessCtrlCallback> {
 public:
  size_t bytes = 0;
  HRESULT OnRequestSent(LONG) override { return S_OK; }
  HRESULT OnRequestStatus(LONG, LONG) override { return S_OK; }
  HRESULT OnRequestComplete(LONG, IMemoryBlockObject* body, IMemoryBlockObject*) override {
    BYTE* mem = nullptr;
    ULONG size = 0;
    if (!body || FAILED(body->GetBuffer(&mem, &size))) std::abort();
    bytes = size;
    CoTaskMemFree(mem);
    return S_OK;
  }
  HRESULT OnErrorRequest(LONG, LONG) override { std::abort(); }
  HRESULT OnErrorCancel(LONG, LONG) override { return S_OK; }
  HRESULT OnResultRequestHeader(LONG, IMemoryBlockObject*) override { return S_OK; }
  HRESULT OnErrorRequestHeader(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return S_OK; }
};

// A loader whose cache, in a folder of its own, holds the typical unit.
struct CachedLoader {
  explicit CachedLoader(com::ComPtr<ILoaderProxy> proxy) : proxy(std::move(proxy)) {
    com::ComPtr<ICacheAccessCtrl> cache;
    com::ComPtr<IMemoryBlockObject> head, body;
    const std::vector<uint8_t> unit = TypicalUnit();
    if (!this->proxy ||
        FAILED(this->proxy->GetCacheSite(ICacheAccessCtrl::iid,
                                         reinterpret_cast<void**>(cache.ReleaseAndGetAddressOf()))) ||
        FAILED(cache->put_CacheFolder(automation::Bstr::FromUtf8(folder.path().string()).Get())) ||
        FAILED(memblock::NewBlock(kHeader, sizeof kHeader - 1, &head)) ||
        FAILED(memblock::NewBlock(unit.data(), unit.size(), &body)) ||
        FAILED(cache->Write(automation::Bstr(kUrl).Get(), head.Get(), body.Get())) ||
        FAILED(this->proxy.As(&requests))) {
      std::fprintf(stderr, "cannot set up the loader\n");
      std::exit(1);
    }
  }
  void Request(benchmark::State& state) {
    auto callback = com::Make<CopyingCallback>();
    automation::Bstr url(kUrl);
    for (auto _ : state) {
      if (requests->RequestFile(1, url.Get(), callback.Get()) != S_OK) std::abort();
      benchmark::DoNotOptimize(callback->bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(callback->bytes));
  }

  zn_testing::TempDir folder;
  com::ComPtr<ILoaderProxy> proxy;
  com::ComPtr<INetAccessCtrl> requests;
};

void CachedRequestFromAnotherProcess(benchmark::State& state) {
  com::ComPtr<ILoaderProxy> proxy;
  if (FAILED(com::CreateInstance(CLSID_LoaderProxy, &proxy, CLSCTX_LOCAL_SERVER))) {
    state.SkipWithError("the loader program did not start");
    return;
  }
  CachedLoader(proxy).Request(state);
}
BENCHMARK(CachedRequestFromAnotherProcess);

void CachedRequestInProcess(benchmark::State& state) {
  auto factory = com::Make<com::SingletonClassFactory<fenric_loader::LoaderProxy>>();
  com::ComPtr<ILoaderProxy> proxy;
  factory->CreateInstance(nullptr, ILoaderProxy::iid, reinterpret_cast<void**>(proxy.ReleaseAndGetAddressOf()));
  CachedLoader(proxy).Request(state);
  factory->ReleaseInstance();
}
BENCHMARK(CachedRequestInProcess);

void ReadSameBytesFromFile(benchmark::State& state) {
  zn_testing::TempDir dir;
  const auto path = dir.path() / "unit.bin";
  const std::vector<uint8_t> unit = TypicalUnit();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(unit.data()), unit.size());
  std::vector<uint8_t> buffer(unit.size());
  for (auto _ : state) {
    const kernel::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::pread(fd.get(), buffer.data(), buffer.size(), 0) != static_cast<ssize_t>(buffer.size())) std::abort();
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(unit.size()));
}
BENCHMARK(ReadSameBytesFromFile);

}  // namespace

int main(int argc, char** argv) {
  // The build tree's registry names the loader program and the classes it
  // creates, unless the caller chose another.
  ::setenv("ZN_REGISTRY_ROOT", ZN_BUILD_REGISTRY, 0);
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  return RunWithRatios(argc, argv, "ReadSameBytesFromFile");
}
