// The test server against clients that misbehave, written here frame by
// frame: each case checks that the server stays up, serves a well-behaved
// client and still exits once no client holds a reference.
#include "test_server.h"

#include <rpc/errors.h>
#include <rpc/transport.h>
#include <rpc/wire.h>

#include <com/unknown.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rpc {
namespace {

using namespace std::chrono_literals;

// Every wait here is bounded, so a server that stopped answering fails the
// test instead of hanging it.
constexpr auto kPatience = 10s;

template <class F>
bool WaitFor(F done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A request for the server's class object, which the server exports with a
// reference for us.
Frame Bootstrap(uint64_t call) {
  Frame f;
  f.kind = FrameKind::kRequest;
  f.call = call;
  f.chain = 0x5eed0000 + call;
  f.iid = IUnknown::iid;
  return f;
}

// A client connection speaking frames by hand.
struct RawClient {
  UniqueFd fd;
  FrameReader reader;
  uint64_t next_call = 1;

  explicit RawClient(const std::filesystem::path& socket) {
    int error = 0;
    fd = Connect(socket, &error);
    const timeval patience{static_cast<time_t>(kPatience.count()), 0};
    if (fd) ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  // Asks for the class object and waits for the answer: its result, and the
  // object's id in `*object`.
  HRESULT Activate(uint64_t* object = nullptr) {
    const uint64_t call = next_call++;
    if (!fd || !SendFrame(fd.get(), Bootstrap(call))) return RPC_E_DISCONNECTED;
    for (;;) {
      std::optional<Frame> reply = reader.Receive(fd.get());
      if (!reply) return RPC_E_DISCONNECTED;
      if (reply->kind != FrameKind::kReply || reply->call != call) continue;
      Reader in(reply->payload);
      uint8_t kind = 0;
      uint64_t id = 0;
      if (SUCCEEDED(reply->result) && object && in.U8(&kind) && in.U64(&id)) *object = id;
      return reply->result;
    }
  }
};

class ServerAbuseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::filesystem::path Socket() const { return SocketPath(runtime_.path() / "zendranet", CLSID_RpcTestServer); }

  // Starts the test server and connects `keeper_`, which holds a reference
  // so that the server stays up until the test lets it go. A server that
  // stopped for being idle before the keeper came is started again.
  void StartServer(const std::vector<std::string>& extra_env = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "ZN_RPC_TEST_IDLE_MS=200"};
      env.insert(env.end(), extra_env.begin(), extra_env.end());
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      char program[] = ZN_RPC_TEST_SERVER;
      char embedding[] = "-Embedding";
      char* argv[] = {program, embedding, nullptr};
      ASSERT_EQ(::posix_spawn(&pid_, program, nullptr, nullptr, argv, envp.data()), 0);
      ASSERT_TRUE(WaitFor([&] {
        keeper_.emplace(Socket());
        return keeper_->fd || !Alive();
      }));
      if (keeper_->Activate(&keeper_object_) == S_OK) return;
      ASSERT_TRUE(Exited());
    }
    FAIL() << "the test server never stayed up";
  }

  bool Alive() { return ::waitpid(pid_, &status_, WNOHANG) == 0; }
  // Waits until the server process has ended; true when it ended well.
  bool Exited() {
    if (!WaitFor([&] { return !Alive(); })) return false;
    pid_ = -1;
    return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }
  // The keeper lets the server go, then a server that works exits.
  bool ExitsWhenIdle() {
    keeper_.reset();
    return Exited();
  }
  // The descriptors the server has open.
  int OpenFiles() const {
    const auto dir = "/proc/" + std::to_string(pid_) + "/fd";
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir), {}));
  }
  // The server's thread count.
  int Threads() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
  }

  zn_testing::TempDir runtime_;
  pid_t pid_ = -1;
  int status_ = 0;
  std::optional<RawClient> keeper_;
  uint64_t keeper_object_ = 0;
};

TEST_F(ServerAbuseTest, ObjectsExportedForAClientThatLeftAreNotKept) {
  StartServer({"ZN_RPC_TEST_SERVING_LIMIT=1"});
  ASSERT_FALSE(HasFatalFailure());
  // Many activations in one write, then gone: most are served after the
  // server saw the connection end.
  {
    RawClient gone(Socket());
    std::vector<Frame> frames;
    for (uint64_t call = 1; call <= 200; ++call) frames.push_back(Bootstrap(call));
    std::vector<const Frame*> all;
    for (const Frame& f : frames) all.push_back(&f);
    ASSERT_TRUE(SendFrames(gone.fd.get(), all));
  }
  EXPECT_EQ(RawClient(Socket()).Activate(), S_OK);
  EXPECT_TRUE(ExitsWhenIdle());
}

TEST_F(ServerAbuseTest, AtTheDescriptorLimitOpenConnectionsAreServedAndNewOnesWait) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  const rlimit few{static_cast<rlim_t>(OpenFiles() + 4), static_cast<rlim_t>(OpenFiles() + 4)};
  ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &few, nullptr), 0);
  // More clients than descriptors, each asking for an object: the rest wait
  // in the listening backlog, while the keeper is served.
  std::vector<RawClient> flood;
  for (int i = 0; i < 40; ++i) {
    flood.emplace_back(Socket());
    ASSERT_TRUE(SendFrame(flood.back().fd.get(), Bootstrap(1)));
  }
  EXPECT_EQ(keeper_->Activate(), S_OK);
  // Once descriptors are free again, waiting and new clients get in.
  flood.clear();
  EXPECT_EQ(RawClient(Socket()).Activate(), S_OK);
  EXPECT_TRUE(ExitsWhenIdle());
}

TEST_F(ServerAbuseTest, AClientThatNeverReadsIsDroppedAndHoldsUpNoOne) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  // Calls written as fast as the server takes them, answers never read.
  RawClient hog(Socket());
  std::vector<uint8_t> calls;
  for (uint64_t call = 1; call <= 20000; ++call) {
    const std::vector<uint8_t> frame = EncodeFrame(Bootstrap(call));
    calls.insert(calls.end(), frame.begin(), frame.end());
  }
  size_t written = 0;
  pollfd hung_up{hog.fd.get(), 0, 0};  // POLLHUP comes once the server dropped it
  while (written < calls.size() && ::poll(&hung_up, 1, 0) == 0) {
    const ssize_t n = ::send(hog.fd.get(), calls.data() + written, calls.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) written += static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN) break;
    pollfd writable{hog.fd.get(), POLLOUT, 0};
    if (n < 0 && ::poll(&writable, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 0) break;
  }
  // Everyone else is served meanwhile, and the hog is dropped.
  EXPECT_EQ(RawClient(Socket()).Activate(), S_OK);
  EXPECT_EQ(keeper_->Activate(), S_OK);
  EXPECT_EQ(::poll(&hung_up, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
  EXPECT_LT(Threads(), 100);
  EXPECT_TRUE(ExitsWhenIdle());
}

TEST_F(ServerAbuseTest, QuietConnectionsHoldNoThread) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  const int threads = Threads();
  std::vector<RawClient> quiet;
  for (int i = 0; i < 200; ++i) {
    quiet.emplace_back(Socket());
    ASSERT_EQ(quiet.back().Activate(), S_OK);
  }
  EXPECT_LT(Threads(), threads + 50);
  EXPECT_EQ(keeper_->Activate(), S_OK);
  quiet.clear();
  EXPECT_TRUE(ExitsWhenIdle());
}

TEST_F(ServerAbuseTest, ManyClientsCallingAtOnceGetABoundedPoolOfThreads) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<RawClient> clients;
  for (int i = 0; i < 300; ++i) clients.emplace_back(Socket());
  for (RawClient& c : clients) ASSERT_TRUE(SendFrame(c.fd.get(), Bootstrap(c.next_call++)));
  for (RawClient& c : clients) {
    std::optional<Frame> reply = c.reader.Receive(c.fd.get());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result, S_OK);
  }
  EXPECT_LT(Threads(), 100);
  clients.clear();
  EXPECT_TRUE(ExitsWhenIdle());
}

}  // namespace
}  // namespace rpc
