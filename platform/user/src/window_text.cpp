// Window text: kept by the default procedure, set and read through
// WM_SETTEXT and WM_GETTEXT.
#include <kernel/error.h>
#include <user/message_ids.h>
#include <user/queue.h>

#include "window_impl.h"
#include "window_text.h"

#include <algorithm>

namespace user {

// Keeps each window's text and offers it through messages. The public functions send WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH, so a window procedure can answer for itself, while the
// functions above them work on the stored string under tree_lock.
void StoreText(HWND handle, const char16_t* text) {
  base::MutexLock guard(tree_lock);
  if (auto window = LookUp(handle)) window->text = text ? text : u"";
}

int CopyText(HWND handle, char16_t* buffer, int count) {
  if (!buffer || count <= 0) return 0;
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window) {
    buffer[0] = 0;
    return 0;
  }
  // One place is kept for the terminator: "window" with a count of 5 copies "wind" and returns 4.
  const int copied = std::min(count - 1, static_cast<int>(window->text.size()));
  std::copy_n(window->text.begin(), copied, buffer);
  buffer[copied] = 0;
  return copied;
}

int TextLength(HWND handle) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  return window ? static_cast<int>(window->text.size()) : 0;
}

}  // namespace user

BOOL SetWindowTextW(HWND window, const char16_t* text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, char16_t* text, int count) {
  // Emptied first, so the caller has a terminated string even if the window procedure writes
  // nothing.
  if (text && count > 0) text[0] = 0;
  return static_cast<int>(
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(std::max(count, 0)), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }
