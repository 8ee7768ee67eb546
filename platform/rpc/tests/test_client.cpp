// A second client process for the cross-process tests:
//   test_client share <n>   sets the shared value to n, prints the server's pid
//   test_client hold        takes a reference, prints the server's pid, and waits to be killed
//   test_client hang <n>    makes n CallBack calls at once from n threads with a
//                           callback that never returns; prints "ready" once each
//                           call either reached the callback or was refused,
//                           then waits to be killed
#include "test_server.h"

#include <rpc/activation.h>
#include <rpc/rpc_test_rpc.h>

#include <com/activation.h>
#include <rpc_test/rpc_test.h>

#include <com/object.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Counts the calls that reached it, and never returns from them.
class HangingCallback : public com::Object<IRpcTestCallback> {
 public:
  HRESULT OnSent(LONG) override { return S_OK; }
  HRESULT OnComplete(LONG, IMemoryBlockObject*, IMemoryBlockObject*) override { return S_OK; }
  HRESULT OnStatus(LONG, LONG) override {
    Settled();
    for (;;) ::pause();
  }
  // One call settled: it reached the callback, or came back refused.
  void Settled() {
    std::lock_guard guard(lock_);
    ++settled_;
    changed_.notify_all();
  }
  void WaitUntilSettled(int n) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return settled_ >= n; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int settled_ = 0;
};

[[noreturn]] void Hang(IRpcTestServer* shared, int n) {
  auto callback = com::Make<HangingCallback>();
  for (int i = 0; i < n; ++i)
    std::thread([&, i] {
      shared->CallBack(i, callback.Get());
      callback->Settled();  // only a refused call comes back
    }).detach();
  callback->WaitUntilSettled(n);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  rpc::RegisterRpcTestMarshalers();
  rpc::InstallLocalServerActivator();
  com::ComPtr<IRpcTestServer> shared;
  if (FAILED(com::CreateInstance(CLSID_RpcTestServer, &shared, CLSCTX_LOCAL_SERVER))) return 3;
  const bool share = std::strcmp(argv[1], "share") == 0 && argc == 3;
  const bool hold = std::strcmp(argv[1], "hold") == 0;
  if (std::strcmp(argv[1], "hang") == 0 && argc == 3) Hang(shared.Get(), std::atoi(argv[2]));
  if (!share && !hold) return 2;
  if (share && FAILED(shared->put_SharedValue(std::atoi(argv[2])))) return 4;
  LONG pid = 0;
  if (FAILED(shared->get_ProcessId(&pid))) return 4;
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);
  if (share) return 0;
  for (;;) ::pause();
}
