#include "server_abuse_cases.h"

#include <rpc/errors.h>

#include <com/unknown.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <poll.h>
#include <signal.h>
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

// This program's environment with `overrides` in place of the entries of
// the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& o : overrides) replaced = replaced || o.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// Writes all of `n` bytes, blocking.
bool WriteBytes(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

RawClient::RawClient(const std::filesystem::path& socket) {
  fd = Connect(socket, &connect_error);
  const timeval patience{static_cast<time_t>(kPatience.count()), 0};
  if (!fd) return;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
}

HRESULT RawClient::Activate(uint64_t* object) {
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

void ServerAbuseTest::TearDown() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::filesystem::path ServerAbuseTest::Socket() const {
  return SocketPath(runtime_.path() / "zendranet", GetParam().clsid);
}

void ServerAbuseTest::StartServer(const std::vector<std::string>& extra_env) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<std::string> overrides = {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "ZN_RPC_IDLE_MS=200"};
    overrides.insert(overrides.end(), extra_env.begin(), extra_env.end());
    std::vector<std::string> env = EnvironmentWith(overrides);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = GetParam().program;
    char embedding[] = "-Embedding";
    char* argv[] = {program.data(), embedding, nullptr};
    ASSERT_EQ(::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    ASSERT_TRUE(WaitFor([&] {
      keeper_.emplace(Socket());
      return keeper_->fd || !Alive();
    }));
    if (keeper_->Activate(&keeper_object_) == S_OK) return;
    ASSERT_TRUE(Exited());
  }
  FAIL() << "the server never stayed up";
}

bool ServerAbuseTest::Alive() { return ::waitpid(pid_, &status_, WNOHANG) == 0; }

bool ServerAbuseTest::Exited() {
  if (!WaitFor([&] { return !Alive(); })) return false;
  pid_ = -1;
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

bool ServerAbuseTest::ExitsWhenIdle() {
  keeper_.reset();
  return Exited();
}

int ServerAbuseTest::OpenFiles() const {
  const auto dir = "/proc/" + std::to_string(pid_) + "/fd";
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

namespace {

// A number field of /proc/<pid>/status, or -1.
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

}  // namespace

int ServerAbuseTest::Threads() const { return static_cast<int>(StatusField(pid_, "Threads:")); }

long ServerAbuseTest::ResidentKiB() const { return StatusField(pid_, "VmRSS:"); }

namespace {

TEST_P(ServerAbuseTest, ObjectsExportedForAClientThatLeftAreNotKept) {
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

TEST_P(ServerAbuseTest, AtTheDescriptorLimitOpenConnectionsAreServedAndNewOnesWait) {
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

TEST_P(ServerAbuseTest, AClientThatNeverReadsIsDroppedAndHoldsUpNoOne) {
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

TEST_P(ServerAbuseTest, AnnouncedFramesCostOnlyWhatArrived) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  const long before = ResidentKiB();
  // Each client announces the largest frame there is and sends 1 MiB of it.
  constexpr int kClients = 30;
  const std::vector<uint8_t> part(1 << 20, 0x5a);
  uint8_t prefix[kPrefixSize];
  const uint32_t magic = kFrameMagic, length = kMaxFrameLength;
  std::memcpy(prefix, &magic, 4);
  std::memcpy(prefix + 4, &length, 4);
  std::vector<RawClient> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back(Socket());
    ASSERT_TRUE(WriteBytes(clients.back().fd.get(), prefix, sizeof prefix));
    ASSERT_TRUE(WriteBytes(clients.back().fd.get(), part.data(), part.size()));
  }
  // Served meanwhile: the keeper's answer comes after every write above.
  EXPECT_EQ(keeper_->Activate(), S_OK);
  // Allocated as bytes arrive: a few MiB per client (more with a memory
  // checker's quarantine), far from the 64 MiB each announced.
  EXPECT_LT(ResidentKiB() - before, kClients * 16 * 1024L);
  clients.clear();
  EXPECT_TRUE(ExitsWhenIdle());
}

TEST_P(ServerAbuseTest, QuietConnectionsHoldNoThread) {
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

TEST_P(ServerAbuseTest, ManyClientsCallingAtOnceGetABoundedPoolOfThreads) {
  StartServer();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<RawClient> clients;
  for (int i = 0; i < 300; ++i) clients.emplace_back(Socket());
  for (RawClient& c : clients) {
    ASSERT_TRUE(c.fd) << "connect: " << std::strerror(c.connect_error);
    ASSERT_TRUE(SendFrame(c.fd.get(), Bootstrap(c.next_call++))) << "send: " << std::strerror(errno);
  }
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
