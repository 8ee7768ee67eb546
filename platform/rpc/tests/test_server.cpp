// A local server program for the cross-process tests (see test_server.h).
#include "test_server.h"

#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/idle_monitor.h>
#include <rpc/local_server.h>
#include <rpc/rpc_test_rpc.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/class_factory.h>
#include <com/connection_point.h>
#include <memblock/blocks.h>
#include <rpc_test/rpc_test.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// One instance serves every client through the singleton factory, so its methods must stand being
// called from several threads at once. The shared value is atomic, `sink_lock_` guards the kept
// sink and the call count, and `lock_` lets one Echo run at a time.
class SharedObject : public com::Object<IRpcTestServer, com::ConnectionPointContainerImpl> {
 public:
  SharedObject() { AddConnectionPoint(&events_); }

  HRESULT get_SharedValue(LONG* v) override { return *v = value_, S_OK; }
  HRESULT put_SharedValue(LONG v) override { return value_ = v, S_OK; }
  HRESULT get_ProcessId(LONG* v) override { return *v = static_cast<LONG>(::getpid()), S_OK; }
  HRESULT get_RemoteReferences(LONG* v) override { return *v = static_cast<LONG>(rpc::RemoteReferenceCount()), S_OK; }
  HRESULT FireEvents(LONG code) override {
    // Starts as true, so with no sink advised the result is S_OK.
    VARIANT_BOOL go_on = VARIANT_TRUE;
    events_.Fire([&](IRpcTestEvents* sink) {
      sink->OnCode(code);
      sink->OnProgress(&go_on);
    });
    return go_on == VARIANT_FALSE ? S_FALSE : S_OK;
  }
  HRESULT WaitForCallBack() override {
    std::unique_lock guard(sink_lock_);
    // Only a CallBack that finishes after this point counts: with 3 done before, the wait ends at
    // 4. Waiting releases `sink_lock_`, which CallBack needs to raise the count.
    const int before = sink_calls_;
    return sink_called_.wait_for(guard, std::chrono::seconds(10), [&] { return sink_calls_ > before; }) ? S_OK : E_FAIL;
  }

  HRESULT Echo(LONG id, BSTR text, IRpcTestCallback* callback) override {
    if (!callback) return E_POINTER;
    const uint64_t chain = rpc::CurrentCallChain();
    // Checked before taking `lock_`: a nested call served on another thread would block there,
    // while the outer Echo holds the lock until its callback returns. Chain 0 is never matched,
    // because `holder_chain_` is also 0 when no Echo is running.
    if (chain != 0 && chain == holder_chain_) return RPC_E_CALL_REJECTED;
    std::lock_guard guard(lock_);
    holder_chain_ = chain;
    com::ComPtr<IMemoryBlockObject> body, head;
    auto chars = automation::BstrView(text);
    // The block size is in bytes, so a text of 3 characters gives 6.
    HRESULT hr = memblock::NewBlock(chars.data(), chars.size() * sizeof(char16_t), &body, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = memblock::NewBlock("HEAD", 4, &head, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = callback->OnSent(id);
    if (SUCCEEDED(hr)) hr = callback->OnComplete(id, body.Get(), head.Get());
    // Failures above fall through to here instead of returning early, so the chain is cleared
    // before the lock is released.
    holder_chain_ = 0;
    return hr;
  }
  HRESULT KeepSink(IRpcTestCallback* callback) override {
    std::lock_guard guard(sink_lock_);
    sink_ = callback;
    return S_OK;
  }
  HRESULT CallBack(LONG id, IRpcTestCallback* callback) override {
    // Holds a reference of its own, so KeepSink or DropSink may replace the kept sink during the
    // call. `sink_lock_` is free again before OnStatus, so a callback that never returns does not
    // block the other sink methods.
    com::ComPtr<IRpcTestCallback> sink = callback;
    if (!sink) {
      std::lock_guard guard(sink_lock_);
      sink = sink_;
    }
    if (!sink) return E_UNEXPECTED;
    HRESULT hr = sink->OnStatus(id, 7);
    {
      // Counts the call even when OnStatus failed; WaitForCallBack asks only that a call was made.
      std::lock_guard guard(sink_lock_);
      ++sink_calls_;
    }
    sink_called_.notify_all();
    return hr;
  }
  HRESULT DropSink() override {
    std::lock_guard guard(sink_lock_);
    sink_.Reset();
    return S_OK;
  }
  // `_Exit` runs no destructors or exit handlers, so nothing is revoked or released first.
  HRESULT Crash() override { std::_Exit(3); }  // a server dying in the middle of a call

 private:
  std::atomic<LONG> value_{0};
  std::recursive_mutex lock_;
  std::atomic<uint64_t> holder_chain_{0};
  com::ConnectionPoint<IRpcTestEvents> events_{GetUnknown()};
  std::mutex sink_lock_;
  com::ComPtr<IRpcTestCallback> sink_;
  std::condition_variable sink_called_;
  int sink_calls_ = 0;
};

// Pauses the stopping server at `moment` when a test listens on the FIFO
// $ZN_RPC_TEST_PAUSE_DIR/<moment>: writes this process's id there and waits
// until the test closes its end.
void PauseIfAsked(const char* moment) {
  const char* dir = std::getenv("ZN_RPC_TEST_PAUSE_DIR");
  if (!dir) return;
  const std::string path = std::string(dir) + "/" + moment;
  // With O_NONBLOCK, opening a FIFO that nobody reads fails at once instead of blocking the exit.
  rpc::UniqueFd fifo(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fifo) return;  // no such FIFO, or nobody listening
  const std::string line = std::to_string(::getpid()) + "\n";
  if (::write(fifo.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
  pollfd closed{fifo.get(), 0, 0};  // POLLERR comes once the reading end is closed
  while (::poll(&closed, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "-Embedding") != 0) return 2;
  // Set before the server starts, so the limit holds from the first call.
  if (const char* limit = std::getenv("ZN_RPC_TEST_SERVING_LIMIT")) rpc::SetServingThreadLimit(std::atoi(limit));

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  rpc::RegisterRpcTestMarshalers();
  auto factory = com::Make<com::SingletonClassFactory<SharedObject>>();
  DWORD cookie = 0;
  if (FAILED(
          CoRegisterClassObject(CLSID_RpcTestServer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
    return 1;

  // Declared outside the block so that it outlives the monitor, which is destroyed before the
  // "stopped" pause.
  std::unique_ptr<rpc::LocalServer> server;
  {
    rpc::IdleMonitor monitor(rpc::IdleQuietPeriod(std::chrono::seconds(2)));
    if (FAILED(rpc::LocalServer::Start(CLSID_RpcTestServer, &server))) return 1;
    monitor.WaitUntilIdle(*server);
  }
  PauseIfAsked("stopped");
  server.reset();
  CoRevokeClassObject(cookie);
  PauseIfAsked("withdrawn");
  // Comes after the revocation, when the class object can no longer be looked up to hand out the
  // instance again.
  factory->ReleaseInstance();
  return 0;
}
