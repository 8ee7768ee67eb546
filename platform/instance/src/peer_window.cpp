#include <instance/copy_data_listener.h>
#include <instance/peer_window.h>

#include <kernel/error.h>
#include <rpc/runtime_dir.h>
#include <rpc/transport.h>
#include <user/message_ids.h>
#include <user/window.h>

#include "copy_data_wire.h"
#include "socket_io.h"

#include <array>
#include <atomic>
#include <mutex>

namespace instance {
namespace {

constexpr char16_t kStandInClass[] = u"ZnPeerWindow";

std::atomic<int64_t> answer_limit_ms{std::chrono::milliseconds(kAnswerLimit).count()};

// What a stand-in keeps: its connection to the other window's process.
struct StandIn {
  kernel::UniqueFd connection;
};

StandIn* StandInOf(HWND window) { return reinterpret_cast<StandIn*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

LRESULT ForwardCopyData(StandIn& stand_in, const COPYDATASTRUCT& data) {
  const auto bytes = static_cast<const uint8_t*>(data.lpData);
  // A null lpData makes an empty payload, whatever cbData says.
  CopyData request{static_cast<uint32_t>(data.dwData), {bytes, bytes + (bytes ? data.cbData : 0)}};
  // One message per connection: the connection is spent whatever happens.
  kernel::UniqueFd connection = std::move(stand_in.connection);
  // Sending and waiting share this limit: with 10 s, a send that takes 2 leaves 8 for the answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_limit_ms.load());
  std::array<uint8_t, kAnswerSize> raw;
  if (!connection || request.bytes.size() > kMaxCopyData ||
      !WriteExactly(connection.get(), EncodeRequest(request), deadline)) {
    SetLastError(ERROR_BROKEN_PIPE);
    return 0;
  }
  if (!ReadExactly(connection.get(), raw, deadline)) {
    // ReadExactly does not say why it failed; the clock tells a timeout from a connection that
    // broke early.
    SetLastError(std::chrono::steady_clock::now() >= deadline ? ERROR_TIMEOUT : ERROR_BROKEN_PIPE);
    return 0;
  }
  const auto answer = DecodeAnswer(raw);
  if (!answer) {
    SetLastError(ERROR_BROKEN_PIPE);
    return 0;
  }
  if (answer->outcome == Outcome::kNoWindow) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return answer->result;
}

LRESULT StandInProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_NCDESTROY:
      delete StandInOf(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case WM_COPYDATA: {
      StandIn* stand_in = StandInOf(window);
      if (!stand_in || !lparam) return 0;
      const LRESULT result = ForwardCopyData(*stand_in, *reinterpret_cast<const COPYDATASTRUCT*>(lparam));
      // Its one connection is spent, so the stand-in goes with it; nothing
      // else would destroy a window its caller only found.
      const DWORD error = GetLastError();
      // This sends WM_NCDESTROY, which deletes the StandIn, so stand_in must not be used
      // afterwards. It may also change the last error, hence the saving before and the setting
      // after.
      DestroyWindow(window);
      SetLastError(error);
      return result;
    }
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterStandInClass() {
  // The class is registered once, on first use; a failure is remembered too, and FindPeerWindow
  // then finds nothing.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = StandInProcedure;
    window_class.lpszClassName = kStandInClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

}  // namespace

void EnablePeerWindows(std::chrono::milliseconds answer_limit) {
  answer_limit_ms.store(answer_limit.count());
  user::SetPeerWindowFinder(&FindPeerWindow);
}

HWND FindPeerWindow(const char16_t* class_name) {
  const auto folder = rpc::RuntimeDir();
  if (!folder || !RegisterStandInClass()) return 0;
  int error = 0;
  // The connection opens here, not with the message, and the listener counts kRequestLimit from
  // when it starts serving it, so the caller must send within that time.
  kernel::UniqueFd connection = rpc::Connect(SocketPathFor(*folder, class_name), &error);
  if (!connection) return 0;
  auto* stand_in = new StandIn{std::move(connection)};
  // A message-only window in effect: a popup of no size that nothing shows.
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kStandInClass, nullptr, WS_POPUP, 0, 0, 0, 0,
                                      0, 0, 0, stand_in);
  if (!window) delete stand_in;
  return window;
}

}  // namespace instance
