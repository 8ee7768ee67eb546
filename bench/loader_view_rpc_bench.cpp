// A view's worth of distinct cached unit replies (42 URLs of 20 KB each)
// requested in turn through the loader program from this process, against
// the anchor: two bare processes on a socket pair exchanging the same bytes
// each way per request, with no framework. The loader object in process,
// answering the same view, shows what the loader's own work costs.
//
// Each benchmark also reports `cpu_per_wall`: the processor time of both
// processes together over the wall time, which stays near 1 when neither
// side spins while it waits.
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
#include <rpc/wire.h>
#include <zn_testing/temp_root.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "copying_callback.h"
#include "ratio_reporter.h"

namespace {

constexpr int kViewUnits = 42;
constexpr size_t kUnitBytes = 20 * 1024;
constexpr char kHeader[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";

std::u16string UnitUrl(int i) {
  const std::string url = "http://127.0.0.1/units/" + std::to_string(i);
  return {url.begin(), url.end()};
}

std::vector<uint8_t> UnitBody(int i) {
  std::vector<uint8_t> body(kUnitBytes);
  for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<uint8_t>(k * 131 + i);
  return body;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// Processor time of this process and, when given, of another one.
class CpuClock {
 public:
  explicit CpuClock(pid_t other) {
    if (other > 0 && ::clock_getcpuclockid(other, &other_) != 0) Fail("cannot read the other process's clock");
    has_other_ = other > 0;
  }
  double Seconds() const { return Read(CLOCK_PROCESS_CPUTIME_ID) + (has_other_ ? Read(other_) : 0.0); }

 private:
  static double Read(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  clockid_t other_{};
  bool has_other_ = false;
};

// Runs `request` (one view's worth) per iteration, reporting per-request
// figures and the processor time of both sides against the wall time.
template <class Request>
void MeasureView(benchmark::State& state, pid_t other, Request&& request) {
  const CpuClock cpu(other);
  const double cpu_start = cpu.Seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) request();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  state.counters["cpu_per_wall"] = (cpu.Seconds() - cpu_start) / wall;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kViewUnits);
}

// The per-user runtime folder and the loader program serving it, private to
// this run so that no other client's loader is measured.
struct Runtime {
  Runtime() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::chmod(dir.path().c_str(), 0700);
  }
  // The loader program serving our folder.
  pid_t LoaderPid() const {
    const std::string ours = "XDG_RUNTIME_DIR=" + dir.path().string();
    const auto program = std::filesystem::canonical(LOADER_PROGRAM);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path() / "exe", error) != program || error) continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      for (std::string var; std::getline(environ, var, '\0');)
        if (var == ours) return std::stoi(entry.path().filename().string());
    }
    return -1;
  }
  zn_testing::TempDir dir;
};

Runtime& TheRuntime() {
  static Runtime runtime;
  return runtime;
}

// A loader whose cache, in a folder of its own, holds the view's units.
struct CachedView {
  explicit CachedView(com::ComPtr<ILoaderProxy> loader) : proxy(std::move(loader)) {
    com::ComPtr<ICacheAccessCtrl> cache;
    com::ComPtr<IMemoryBlockObject> head;
    if (!proxy ||
        FAILED(proxy->GetCacheSite(ICacheAccessCtrl::iid, reinterpret_cast<void**>(cache.ReleaseAndGetAddressOf()))) ||
        FAILED(cache->put_CacheFolder(automation::Bstr::FromUtf8(folder.path().string()).Get())) ||
        FAILED(memblock::NewBlock(kHeader, sizeof kHeader - 1, &head)) || FAILED(proxy.As(&requests)))
      Fail("cannot set up the loader");
    for (int i = 0; i < kViewUnits; ++i) {
      const std::vector<uint8_t> unit = UnitBody(i);
      com::ComPtr<IMemoryBlockObject> body;
      urls.emplace_back(UnitUrl(i));
      if (FAILED(memblock::NewBlock(unit.data(), unit.size(), &body)) ||
          FAILED(cache->Write(urls.back().Get(), head.Get(), body.Get())))
        Fail("cannot fill the cache");
    }
  }
  void RequestView() {
    for (const auto& url : urls)
      if (requests->RequestFile(1, url.Get(), callback.Get()) != S_OK) std::abort();
  }

  zn_testing::TempDir folder;
  com::ComPtr<ILoaderProxy> proxy;
  com::ComPtr<INetAccessCtrl> requests;
  std::vector<automation::Bstr> urls;
  com::ComPtr<CopyingCallback> callback = com::Make<CopyingCallback>();
};

// What one cached request needs to cross, in frames of the call layer: the
// request (its identifier, URL and callback), and back the answer with the
// unit and its header, the release of the callback and the reply. The
// anchor exchanges the same bytes each way.
struct ExchangeSize {
  size_t request = 0, reply = 0;
};
ExchangeSize Exchange() {
  const size_t url = UnitUrl(kViewUnits - 1).size() * sizeof(char16_t);
  const size_t request = rpc::kHeaderSize + 4 + (4 + url) + (1 + 8);
  const size_t answer = rpc::kHeaderSize + 4 + (1 + 4 + kUnitBytes) + (1 + 4 + sizeof kHeader - 1);
  return {request, answer + 2 * rpc::kHeaderSize};
}

void ViewFromAnotherProcess(benchmark::State& state) {
  com::ComPtr<ILoaderProxy> loader;
  if (FAILED(com::CreateInstance(CLSID_LoaderProxy, &loader, CLSCTX_LOCAL_SERVER))) {
    state.SkipWithError("the loader program did not start");
    return;
  }
  CachedView view(loader);
  view.RequestView();  // warm: the loader has read the index, the pages are in memory
  MeasureView(state, TheRuntime().LoaderPid(), [&] { view.RequestView(); });
}
BENCHMARK(ViewFromAnotherProcess)->UseRealTime();

void ViewInProcess(benchmark::State& state) {
  auto factory = com::Make<com::SingletonClassFactory<fenric_loader::LoaderProxy>>();
  com::ComPtr<ILoaderProxy> loader;
  factory->CreateInstance(nullptr, ILoaderProxy::iid, reinterpret_cast<void**>(loader.ReleaseAndGetAddressOf()));
  {
    CachedView view(loader);
    view.RequestView();
    MeasureView(state, 0, [&] { view.RequestView(); });
  }
  factory->ReleaseInstance();
}
BENCHMARK(ViewInProcess)->UseRealTime();

// Writes all of `bytes`; false when the peer is gone.
bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t w = ::write(fd, bytes, size);
    if (w <= 0) return false;
    bytes += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

// Reads exactly `size` bytes; false at the end of the stream.
bool ReadAll(int fd, uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t r = ::read(fd, bytes, size);
    if (r <= 0) return false;
    bytes += r;
    size -= static_cast<size_t>(r);
  }
  return true;
}

// The anchor: a child process answers each request of the measured size
// with a reply of the measured size, over a socket pair, blocking in read.
void BareSocketExchange(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("no socket pair");
  const ExchangeSize size = Exchange();
  std::vector<uint8_t> request(size.request, 1), reply(size.reply, 2);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pair[0]);
    while (ReadAll(pair[1], request.data(), request.size()) && WriteAll(pair[1], reply.data(), reply.size())) {
    }
    ::_exit(0);
  }
  ::close(pair[1]);
  const kernel::UniqueFd socket(pair[0]);
  MeasureView(state, child, [&] {
    for (int i = 0; i < kViewUnits; ++i)
      if (!WriteAll(socket.get(), request.data(), request.size()) || !ReadAll(socket.get(), reply.data(), reply.size()))
        std::abort();
  });
  ::shutdown(socket.get(), SHUT_RDWR);
  int status = 0;
  ::waitpid(child, &status, 0);
}
BENCHMARK(BareSocketExchange)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The build tree's registry names the loader program and the classes it
  // creates, unless the caller chose another.
  ::setenv("ZN_REGISTRY_ROOT", ZN_BUILD_REGISTRY, 0);
  TheRuntime();
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  return RunWithRatios(argc, argv, "BareSocketExchange/real_time");
}
