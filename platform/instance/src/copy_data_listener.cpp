/*
 * Runs a thread that reads WM_COPYDATA requests from a socket and hands them to the window's own
 * thread. Run accepts a connection, Serve checks the peer and reads the request, and Deliver,
 * queued as a task on the window's thread, sends the message and writes the answer. Connections
 * are read one after another; the eventfd ends both the wait for a peer and a read in progress.
 */
#include <instance/copy_data_listener.h>

#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <rpc/runtime_dir.h>
#include <rpc/transport.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include "copy_data_wire.h"
#include "file_names.h"
#include "socket_io.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace instance {
namespace {

// Takes the hand-over on the window's thread and answers the sender.
void Deliver(HWND window, const CopyData& request, int connection) {
  // This answer stands when the window was destroyed while the task waited in the queue.
  Answer answer{Outcome::kNoWindow, 0};
  if (IsWindow(window)) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    // The struct points into the request's own bytes, so the procedure may use them only until it
    // returns.
    COPYDATASTRUCT data{request.data, static_cast<DWORD>(request.bytes.size()),
                        const_cast<uint8_t*>(request.bytes.data())};
    answer = {Outcome::kDelivered, SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data))};
  }
  // The answer is small enough for any socket's buffer; a sender that has
  // gone is not waited for.
  WriteExactly(connection, EncodeAnswer(answer), std::chrono::steady_clock::now() + kRequestLimit);
}

}  // namespace

std::filesystem::path SocketPathFor(const std::filesystem::path& runtime_folder, const char16_t* class_name) {
  return runtime_folder / (FileNameFor("window-", kernel::Utf16ToUtf8Lossy(class_name)) + ".sock");
}

std::unique_ptr<CopyDataListener> CopyDataListener::Start(HWND window) {
  char16_t class_name[257] = {};
  if (!IsWindow(window) || GetClassNameW(window, class_name, static_cast<int>(std::size(class_name))) <= 0)
    return nullptr;
  const auto folder = rpc::RuntimeDir();
  if (!folder) return nullptr;
  std::filesystem::path path = SocketPathFor(*folder, class_name);
  kernel::UniqueFd listen_fd = rpc::Listen(path);
  kernel::UniqueFd stop_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!listen_fd || !stop_fd) return nullptr;
  std::unique_ptr<CopyDataListener> listener(new CopyDataListener(
      window, GetWindowThreadProcessId(window, nullptr), std::move(path), std::move(listen_fd), std::move(stop_fd)));
  // Started last, since Run uses the descriptors the constructor stores.
  listener->thread_runner_ = std::thread([raw = listener.get()] { raw->Run(); });
  return listener;
}

CopyDataListener::CopyDataListener(HWND window, DWORD thread, std::filesystem::path path, kernel::UniqueFd listen_fd,
                                   kernel::UniqueFd stop_fd)
    : window_(window),
      thread_(thread),
      path_(std::move(path)),
      listen_fd_(std::move(listen_fd)),
      stop_fd_(std::move(stop_fd)) {}

CopyDataListener::~CopyDataListener() {
  // The eventfd stays readable because nobody reads it, so the thread notices it in poll or inside
  // ReadExactly. The join must come before the members are destroyed, as the thread uses them.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_fd_.get(), &one, sizeof one);
  if (thread_runner_.joinable()) thread_runner_.join();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void CopyDataListener::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stopping comes first, even when a connection is waiting too.
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    kernel::UniqueFd connection(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) continue;
    const std::optional<uid_t> uid = rpc::PeerUid(connection.get());
    Serve(std::move(connection), uid);
  }
}

void CopyDataListener::Serve(kernel::UniqueFd connection, std::optional<uid_t> peer_uid) {
  if (!peer_uid || !rpc::PeerUidAllowed(*peer_uid)) return;
  // One deadline covers header and payload together, so a peer that sends a byte at a time gains
  // no extra time.
  const auto deadline = std::chrono::steady_clock::now() + kRequestLimit;
  std::array<uint8_t, kRequestHeaderSize> header;
  if (!ReadExactly(connection.get(), header, deadline, stop_fd_.get())) return;
  const auto size = PayloadSize(header);
  if (!size) return;
  // DecodeRequest wants header and payload in one run: an announced 5 bytes make a buffer of 13.
  // PayloadSize has already bounded the size, so a header cannot cause a huge allocation.
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.resize(kRequestHeaderSize + *size);
  if (!ReadExactly(connection.get(), std::span(bytes).subspan(kRequestHeaderSize), deadline, stop_fd_.get())) return;
  auto request = DecodeRequest(bytes);
  if (!request) return;
  // The task owns the connection; a thread whose queue is gone drops both.
  auto shared = std::make_shared<kernel::UniqueFd>(std::move(connection));
  // The task copies the window handle and holds no pointer to the listener, so it can still run
  // after the listener is destroyed.
  user::PostThreadTask(
      thread_, [window = window_, request = std::move(*request), shared] { Deliver(window, request, shared->get()); });
}

}  // namespace instance
