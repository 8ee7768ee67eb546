// WM_COPYDATA between threads through the real socket, as between two
// processes: the stand-in a sender finds, the listening window that takes
// the bytes on its own thread, and the peers that are refused or given up on.
#include <instance/copy_data_listener.h>
#include <instance/peer_window.h>

#include <kernel/error.h>
#include <kernel/thread.h>
#include <rpc/transport.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include "copy_data_wire.h"
#include "runtime_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace instance {
namespace {

constexpr char16_t kTargetClass[] = u"ZnCopyDataTarget";

struct Received {
  ULONG_PTR data;
  WPARAM sender;
  std::string bytes;
};
std::vector<Received> received;

LRESULT TargetProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    received.push_back({data->dwData, wparam, std::string(static_cast<const char*>(data->lpData), data->cbData)});
    return 42;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

struct SendResult {
  bool found = false;
  LRESULT result = 0;
  DWORD error = 0;
  bool stand_in_left = false;  // the stand-in still a window after its message
};

class CopyDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = TargetProcedure;
      window_class.lpszClassName = kTargetClass;
      return RegisterClassExW(&window_class) != 0;
    }();
    ASSERT_TRUE(registered);
    received.clear();
    window_ = CreateWindowExW(0, kTargetClass, u"target", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, 0, 0, 0, nullptr);
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    listener_.reset();
    if (IsWindow(window_)) DestroyWindow(window_);
  }

  // Sends `text` from another thread, as a second process does, while this
  // thread's message loop runs until the sender has its answer.
  SendResult SendFromAnotherThread(const std::string& text, const char16_t* class_name = kTargetClass) {
    SendResult outcome;
    std::atomic<bool> done{false};
    const DWORD home = GetCurrentThreadId();
    std::thread sender([&] {
      const HWND peer = FindPeerWindow(class_name);
      outcome.found = peer != 0;
      if (peer) {
        COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        outcome.result = SendMessageW(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        outcome.error = GetLastError();
        outcome.stand_in_left = IsWindow(peer);
      }
      done = true;
      PostThreadMessageW(home, WM_NULL, 0, 0);
    });
    user::RunModalLoop([&] { return done.load(); });
    sender.join();
    return outcome;
  }

  instance_testing::ScopedRuntimeFolder runtime_;
  HWND window_ = 0;
  std::unique_ptr<CopyDataListener> listener_;
};

TEST_F(CopyDataTest, TheWindowTakesTheExactBytesOnItsThreadAndItsAnswerComesBack) {
  listener_ = CopyDataListener::Start(window_);
  ASSERT_TRUE(listener_);
  EXPECT_FALSE(IsWindowVisible(window_));
  const std::string text = "\"/home/u/地図 a.llx\"";
  const SendResult outcome = SendFromAnotherThread(text);
  ASSERT_TRUE(outcome.found);
  EXPECT_EQ(outcome.result, 42);
  EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(outcome.stand_in_left);  // its one connection spent, it is gone
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].bytes, text);  // quotes kept, no terminating zero
  EXPECT_EQ(received[0].data, 0u);
  EXPECT_EQ(received[0].sender, 0u);
  EXPECT_TRUE(IsWindowVisible(window_));

  // An empty command line is handed over too.
  EXPECT_EQ(SendFromAnotherThread("").result, 42);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].bytes, "");
}

TEST_F(CopyDataTest, FindWindowFindsLocalWindowsFirstAndPeersOnlyWhenEnabled) {
  listener_ = CopyDataListener::Start(window_);
  ASSERT_TRUE(listener_);
  EXPECT_EQ(FindWindowW(u"zncopydatatarget", nullptr), window_);  // any letter case
  EXPECT_EQ(FindWindowW(kTargetClass, u"target"), window_);
  EXPECT_EQ(FindWindowW(kTargetClass, u"other"), 0u);
  EXPECT_EQ(FindWindowW(u"ZnNoSuchClass", nullptr), 0u);
  EnablePeerWindows();
  EXPECT_EQ(FindWindowW(u"ZnNoSuchClass", nullptr), 0u);  // no one listens
  user::SetPeerWindowFinder(nullptr);
}

TEST_F(CopyDataTest, NoListenerMeansNoWindow) {
  EXPECT_FALSE(SendFromAnotherThread("x").found);
  // A socket left behind by an instance that ended is refused as well.
  listener_ = CopyDataListener::Start(window_);
  const auto socket = SocketPathFor(runtime_.folder(), kTargetClass);
  ASSERT_TRUE(std::filesystem::exists(socket));
  listener_.reset();
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(SendFromAnotherThread("x").found);
}

TEST_F(CopyDataTest, AWindowGoneBeforeDeliveryIsReported) {
  listener_ = CopyDataListener::Start(window_);
  ASSERT_TRUE(listener_);
  DestroyWindow(window_);
  const SendResult outcome = SendFromAnotherThread("x");
  ASSERT_TRUE(outcome.found);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(received.empty());
}

TEST_F(CopyDataTest, ASenderGivesUpOnAPeerThatNeverAnswers) {
  // A socket whose owner never accepts: the connection waits in its backlog.
  ASSERT_TRUE(CopyDataListener::Start(window_));  // makes the runtime folder
  const char16_t kStalled[] = u"ZnStalled";
  kernel::UniqueFd stalled = rpc::Listen(SocketPathFor(runtime_.folder(), kStalled));
  ASSERT_TRUE(stalled);
  EnablePeerWindows(std::chrono::milliseconds(100));
  const SendResult outcome = SendFromAnotherThread("x", kStalled);
  EnablePeerWindows();
  user::SetPeerWindowFinder(nullptr);
  ASSERT_TRUE(outcome.found);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_TIMEOUT));
}

// The uid check, with the peer's credential given as the listening thread
// would read it: a peer of another user gets no answer and reaches no window.
TEST_F(CopyDataTest, APeerOfAnotherUserIsClosedUnanswered) {
  listener_ = CopyDataListener::Start(window_);
  ASSERT_TRUE(listener_);
  const auto request = EncodeRequest({0, {'x'}});
  for (const auto& [uid, answered] :
       {std::pair{std::optional<uid_t>(::geteuid() + 1), false}, std::pair{std::optional<uid_t>(), false},
        std::pair{std::optional<uid_t>(::geteuid()), true}}) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    kernel::UniqueFd peer(pair[0]);
    ASSERT_EQ(::write(peer.get(), request.data(), request.size()), static_cast<ssize_t>(request.size()));
    listener_->Serve(kernel::UniqueFd(pair[1]), uid);
    MSG message;
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);  // runs a delivery, if any
    // Refused: closed (reset, as the request was never read) with no answer.
    uint8_t answer[kAnswerSize];
    const ssize_t got = ::read(peer.get(), answer, sizeof answer);
    if (answered)
      EXPECT_EQ(got, static_cast<ssize_t>(kAnswerSize));
    else
      EXPECT_LE(got, 0);
    EXPECT_EQ(received.size(), answered ? 1u : 0u);
  }
}

// With the right to change its uid (as root), a real process of another user
// connects; its credential comes from the kernel.
TEST_F(CopyDataTest, AProcessOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  listener_ = CopyDataListener::Start(window_);
  ASSERT_TRUE(listener_);
  const auto socket = SocketPathFor(runtime_.folder(), kTargetClass);
  const auto request = EncodeRequest({0, {'x'}});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another effective uid, with root's file access kept to reach the
    // private folder: the kernel records the effective uid at connect.
    if (::seteuid(65534) != 0) ::_exit(3);
    ::setfsuid(0);
    int error = 0;
    kernel::UniqueFd connection = rpc::Connect(socket, &error);
    if (!connection && error != EPERM) ::_exit(4);
    if (!connection) {
      // Connect refuses a server of another user first; talk to it raw.
      connection = kernel::UniqueFd(::socket(AF_UNIX, SOCK_STREAM, 0));
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
      if (::connect(connection.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(5);
    }
    // The listener may have closed the connection before the request went.
    if (::send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0)
      ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 6);
    uint8_t answer[kAnswerSize];
    ::_exit(::read(connection.get(), answer, sizeof answer) <= 0 ? 0 : 7);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  MSG message;
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace instance
