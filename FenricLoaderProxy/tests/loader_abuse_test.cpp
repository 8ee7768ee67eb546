// The loader program against the local-server abuse cases: misbehaving
// clients on its socket, each bounded in count and time, on this user's
// runtime folder made for the test.
#include <FenricLoaderProxy/FenricLoaderProxy.h>

#include "server_abuse_cases.h"

namespace rpc {

INSTANTIATE_TEST_SUITE_P(LoaderProgram, ServerAbuseTest,
                         ::testing::Values(AbusedServer{LOADER_PROGRAM, CLSID_LoaderProxy}));

}  // namespace rpc
