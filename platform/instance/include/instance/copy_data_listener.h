// The receiving end of WM_COPYDATA from other processes of this user: a
// top-level window listens on a local socket named after its class in the
// user's private runtime folder, where other processes find it (see
// peer_window.h). Each hand-over is taken on the window's own thread, when
// its message loop next looks at its queue: the window is shown
// (SW_SHOWNORMAL) and brought to the front, and WM_COPYDATA (wParam 0) is
// sent to it with the bytes received; the sender gets the procedure's answer
// once the procedure has returned. A peer of another user, or one that does
// not send its whole request within kRequestLimit, is closed unanswered.
#pragma once

#include <kernel/unique_fd.h>
#include <user/message.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace instance {

inline constexpr std::chrono::seconds kRequestLimit{10};

class CopyDataListener {
 public:
  // Starts serving hand-overs to `window`, a top-level window of the calling
  // thread, which must run a message loop to take them. Nothing when the
  // runtime folder or the socket cannot be made. A socket left by an
  // instance that ended is replaced, so only one process of the user may
  // listen for a class: the one holding the instance lock.
  static std::unique_ptr<CopyDataListener> Start(HWND window);
  // Stops taking hand-overs and removes the socket; one that was taken
  // and not yet delivered is still delivered.
  ~CopyDataListener();
  CopyDataListener(const CopyDataListener&) = delete;
  CopyDataListener& operator=(const CopyDataListener&) = delete;

  // Serves one connection whose peer runs as `peer_uid` (nothing: not
  // known): what the listening thread does with each connection it accepts,
  // open to tests that stand in for a peer.
  void Serve(kernel::UniqueFd connection, std::optional<uid_t> peer_uid);

 private:
  CopyDataListener(HWND window, DWORD thread, std::filesystem::path path, kernel::UniqueFd listen_fd,
                   kernel::UniqueFd stop_fd);
  void Run();

  const HWND window_;
  const DWORD thread_;  // the window's
  const std::filesystem::path path_;
  kernel::UniqueFd listen_fd_;
  kernel::UniqueFd stop_fd_;  // an eventfd, readable once the listener stops
  std::thread thread_runner_;
};

// The socket a window of class `class_name` listens on in `runtime_folder`.
std::filesystem::path SocketPathFor(const std::filesystem::path& runtime_folder, const char16_t* class_name);

}  // namespace instance
