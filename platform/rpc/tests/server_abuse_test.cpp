// The rpc test server against the abuse cases.
#include "server_abuse_cases.h"
#include "test_server.h"

namespace rpc {

INSTANTIATE_TEST_SUITE_P(TestServer, ServerAbuseTest,
                         ::testing::Values(AbusedServer{ZN_RPC_TEST_SERVER, CLSID_RpcTestServer}));

}  // namespace rpc
