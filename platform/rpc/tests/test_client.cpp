// A second client process for the cross-process tests:
//   test_client share <n>   sets the shared value to n, prints the server's pid
//   test_client hold        takes a reference, prints the server's pid, and waits to be killed
#include "test_server.h"

#include <rpc/activation.h>
#include <rpc/rpc_test_rpc.h>

#include <com/activation.h>
#include <rpc_test/rpc_test.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  rpc::RegisterRpcTestMarshalers();
  rpc::InstallLocalServerActivator();
  com::ComPtr<IRpcTestServer> shared;
  if (FAILED(com::CreateInstance(CLSID_RpcTestServer, &shared, CLSCTX_LOCAL_SERVER))) return 3;
  const bool share = std::strcmp(argv[1], "share") == 0 && argc == 3;
  const bool hold = std::strcmp(argv[1], "hold") == 0;
  if (!share && !hold) return 2;
  if (share && FAILED(shared->put_SharedValue(std::atoi(argv[2])))) return 4;
  LONG pid = 0;
  if (FAILED(shared->get_ProcessId(&pid))) return 4;
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);
  if (share) return 0;
  for (;;) ::pause();
}
