// A local server started while the process is out of descriptors fails to
// start, and starts once descriptors are free again.
#include <rpc/local_server.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

namespace rpc {
namespace {

constexpr CLSID kSomeServer = {0x0b7c3e51, 0x60a2, 0x4d1f, {0x8e, 0x22, 0x31, 0x5a, 0x9c, 0x04, 0x7d, 0x6e}};

// The lowest descriptor limit under which this process can open nothing more.
rlim_t OpenDescriptors() {
  return static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Run in a process of its own: the watch over connections is made once per
// process, and must be made here for the first time.
int StartOutOfDescriptorsThenWithThem() {
  zn_testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  // The directory listing above holds one descriptor while it counts.
  const rlimit none{OpenDescriptors() - 1, saved.rlim_max};
  ::setrlimit(RLIMIT_NOFILE, &none);
  std::unique_ptr<LocalServer> server;
  const HRESULT starved = LocalServer::Start(kSomeServer, &server);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  if (starved != CO_E_SERVER_EXEC_FAILURE || server) return 1;
  return LocalServer::Start(kSomeServer, &server) == S_OK && server ? 0 : 2;
}

TEST(LocalServerTest, OutOfDescriptorsAtStartIsAFailureNotAnAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StartOutOfDescriptorsThenWithThem()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rpc
