// A second client process for the cross-process tests:
//   test_client share <n>   sets the shared value to n, prints the server's pid
//   test_client hold        takes a reference, prints the server's pid, and waits to be killed
#include "test_server.h"

#include <rpc/activation.h>
#include <rpc/loader_rpc.h>

#include <com/activation.h>
#include <interfaces/loader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  com::ComPtr<INetAccessCtrl> shared;
  if (FAILED(com::CreateInstance(CLSID_RpcTestServer, &shared, CLSCTX_LOCAL_SERVER))) return 3;
  const bool share = std::strcmp(argv[1], "share") == 0 && argc == 3;
  const bool hold = std::strcmp(argv[1], "hold") == 0;
  if (!share && !hold) return 2;
  if (share && FAILED(shared->put_ServerPort(static_cast<SHORT>(std::atoi(argv[2]))))) return 4;
  LONG pid = 0;
  if (FAILED(shared->get_AccessType(&pid))) return 4;
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);
  if (share) return 0;
  for (;;) ::pause();
}
