// The rpc test server against the abuse cases, and against clients that
// never answer the calls it makes to them.
#include "server_abuse_cases.h"
#include "test_server.h"

#include <zn_testing/temp_root.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace rpc {
namespace {

INSTANTIATE_TEST_SUITE_P(TestServer, ServerAbuseTest,
                         ::testing::Values(AbusedServer{ZN_RPC_TEST_SERVER, CLSID_RpcTestServer}));

// Client processes whose calls make the server call them back, and whose
// callbacks never return.
class HangingClients {
 public:
  HangingClients(const std::filesystem::path& runtime, int processes, int calls_each) {
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (int i = 0; i < processes; ++i) {
      const auto out = dir_.path() / ("client" + std::to_string(i));
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      std::string program = ZN_RPC_TEST_CLIENT, mode = "hang", count = std::to_string(calls_each);
      char* argv[] = {program.data(), mode.data(), count.data(), nullptr};
      pid_t pid = -1;
      if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) pids_.push_back(pid);
      posix_spawn_file_actions_destroy(&actions);
      outputs_.push_back(out);
    }
  }
  ~HangingClients() {
    for (pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Waits (bounded) until every client reported all its calls settled.
  bool WaitUntilReady() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const auto& out : outputs_) {
      for (;;) {
        std::ifstream in(out);
        std::string line;
        if (std::getline(in, line) && line == "ready") break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return true;
  }

 private:
  zn_testing::TempDir dir_;
  std::vector<pid_t> pids_;
  std::vector<std::filesystem::path> outputs_;
};

TEST_P(ServerAbuseTest, ClientsThatNeverAnswerHoldABoundedNumberOfThreads) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  {
    // 500 calls waiting for an answer that never comes, more than the server
    // lets wait; each client stays within what one connection may have.
    HangingClients clients(runtime_.path(), 5, 100);
    ASSERT_TRUE(clients.WaitUntilReady());
    EXPECT_LT(Threads(), 400);
    EXPECT_EQ(keeper_->Activate(), S_OK);
  }
  EXPECT_TRUE(ExitsWhenIdle());
}

}  // namespace
}  // namespace rpc
