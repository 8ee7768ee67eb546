#include <rpc/transport.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rpc {
namespace {

constexpr CLSID kClass = {0x8307B22B, 0x32CC, 0x4A46, {0xAF, 0x3A, 0x47, 0x0E, 0x54, 0x87, 0x40, 0x85}};

TEST(TransportTest, FramesTravelBetweenAListenerAndAClient) {
  zn_testing::TempDir tmp;
  auto path = SocketPath(tmp.path(), kClass);
  EXPECT_EQ(path.filename(), "{8307B22B-32CC-4A46-AF3A-470E54874085}.sock");

  int error = 0;
  EXPECT_FALSE(Connect(path, &error));
  EXPECT_EQ(error, ENOENT);

  UniqueFd listener = Listen(path);
  ASSERT_TRUE(listener);
  std::thread server([&] {
    UniqueFd peer = AcceptPeer(listener.get());
    ASSERT_TRUE(peer);
    FrameReader in;
    auto request = in.Receive(peer.get());
    ASSERT_TRUE(request);
    Frame reply;
    reply.kind = FrameKind::kReply;
    reply.call = request->call;
    reply.payload = request->payload;
    SendFrame(peer.get(), reply);
  });
  UniqueFd client = Connect(path, &error);
  ASSERT_TRUE(client) << error;
  Frame request;
  request.call = 9;
  request.payload.assign(100000, 0x5a);  // larger than one socket buffer write
  ASSERT_TRUE(SendFrame(client.get(), request));
  FrameReader in;
  auto reply = in.Receive(client.get());
  server.join();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, FrameKind::kReply);
  EXPECT_EQ(reply->call, 9u);
  EXPECT_EQ(reply->payload, request.payload);
  // The server closed its end: the next read reports the end of the stream.
  EXPECT_FALSE(in.Receive(client.get()));
}

TEST(TransportTest, FramesSentTogetherArriveWholeAndInOrder) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd a(fds[0]), b(fds[1]);
  // Small frames around one far larger than a read, and more frames than one
  // system call carries.
  std::vector<Frame> frames(40);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].call = i;
    frames[i].payload.assign(i == 3 ? 300000 : i, static_cast<uint8_t>(i));
  }
  std::vector<const Frame*> batch;
  for (const Frame& f : frames) batch.push_back(&f);
  std::thread writer([&] { EXPECT_TRUE(SendFrames(a.get(), batch)); });
  FrameReader in;
  for (const Frame& sent : frames) {
    auto got = in.Receive(b.get());
    ASSERT_TRUE(got) << sent.call;
    EXPECT_EQ(got->call, sent.call);
    EXPECT_EQ(got->payload, sent.payload);
  }
  writer.join();
  // Nothing left over: with the writer's end closed the stream just ends.
  a = UniqueFd();
  Frame none;
  EXPECT_EQ(in.Take(&none), FrameReader::Next::kNeedMore);
  EXPECT_EQ(in.ReadFrom(b.get(), false), FrameReader::Fill::kEnded);
}

// The memory this process holds, in bytes.
size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

TEST(TransportTest, AnAnnouncedLengthCostsMemoryOnlyAsItsBytesArrive) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd a(fds[0]), b(fds[1]);
  Frame big;
  big.payload.assign(kMaxFrameLength - kHeaderTailSize, 0);
  uint8_t header[kHeaderSize];
  EncodeHeader(big, header);
  ASSERT_EQ(::write(a.get(), header, sizeof header), static_cast<ssize_t>(sizeof header));
  const size_t before = ResidentBytes();
  FrameReader in;
  Frame frame;
  ASSERT_EQ(in.ReadFrom(b.get(), false), FrameReader::Fill::kData);
  EXPECT_EQ(in.Take(&frame), FrameReader::Next::kNeedMore);
  EXPECT_EQ(in.ReadFrom(b.get(), false), FrameReader::Fill::kNothing);
  EXPECT_LT(ResidentBytes() - before, kMaxFrameLength / 8);
}

TEST(TransportTest, ASendToAPeerThatStoppedReadingFails) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd a(fds[0]), b(fds[1]);
  Frame frame;
  frame.payload.assign(8 << 20, 0x5a);  // far more than the socket holds
  EXPECT_FALSE(SendFrame(a.get(), frame));
}

TEST(TransportTest, StaleSocketFileIsRefusedAndReplacedByTheNextListener) {
  zn_testing::TempDir tmp;
  auto path = SocketPath(tmp.path(), kClass);
  Listen(path);  // closed at once: the file stays, no one listens
  int error = 0;
  EXPECT_FALSE(Connect(path, &error));
  EXPECT_EQ(error, ECONNREFUSED);
  UniqueFd listener = Listen(path);
  ASSERT_TRUE(listener);
  EXPECT_TRUE(Connect(path, &error));
}

TEST(TransportTest, PeerOfAnotherUserIsRefused) {
  EXPECT_TRUE(PeerUidAllowed(::geteuid()));
  EXPECT_FALSE(PeerUidAllowed(::geteuid() + 1));
  if (::geteuid() != 0) GTEST_SKIP() << "switching uid for a real peer needs root";

  // A real process of another user connects through a folder it may enter;
  // the listener must drop it without serving.
  zn_testing::TempDir tmp;
  ::chmod(tmp.path().c_str(), 0777);
  auto path = tmp.path() / "open.sock";
  UniqueFd listener = Listen(path);
  ASSERT_TRUE(listener);
  ::chmod(path.c_str(), 0777);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int error = 0;
    UniqueFd fd = Connect(path, &error);
    // The listener is root's: our own check refuses it as well.
    ::_exit(!fd && error == EPERM ? 0 : 1);
  }
  UniqueFd refused = AcceptPeer(listener.get());
  EXPECT_FALSE(refused);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace rpc
