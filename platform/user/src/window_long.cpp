// Window values: the procedure, styles, ids, user data and the class's window
// bytes.
#include <kernel/error.h>

#include "window_impl.h"

#include <cstring>
#include <optional>

namespace {

// The window bytes at `index` when `size` of them fit, else null.
uint8_t* ExtraBytes(user::Window& window, int index, size_t size) {
  // The sign is tested before the cast, because a negative index turned into size_t would become a
  // huge offset. With 8 extra bytes, an 8-byte value fits only at index 0, and a 4-byte one at 0
  // to 4.
  if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) return nullptr;
  return window.extra.data() + index;
}

// An index that no case names is taken as an offset into the extra bytes, so an unknown negative
// one ends as nullopt. `size` matters only there; named values come back whole.
std::optional<LONG_PTR> Value(user::Window& window, int index, size_t size) {
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window.procedure);
    case GWLP_HINSTANCE: return window.instance;
    case GWLP_HWNDPARENT: return window.parent ? window.parent : window.owner;
    case GWLP_ID: return window.id;
    // Going through LONG sign-extends the bits: a style with bit 31 set reads as a negative
    // LONG_PTR.
    case GWL_STYLE: return static_cast<LONG>(window.style);
    case GWL_EXSTYLE: return static_cast<LONG>(window.ex_style);
    case GWLP_USERDATA: return window.user_data;
  }
  const uint8_t* bytes = ExtraBytes(window, index, size);
  if (!bytes) return std::nullopt;
  if (size == sizeof(LONG)) {
    LONG value;
    // The offset need not be aligned for the type, hence memcpy instead of a cast pointer.
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  LONG_PTR value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Precondition: Value has succeeded for the same index and size under the same lock. The pointer
// from ExtraBytes is used here without another null test.
void Store(user::Window& window, int index, size_t size, LONG_PTR value) {
  switch (index) {
    case GWLP_WNDPROC: window.procedure = reinterpret_cast<WNDPROC>(value); return;
    case GWLP_HINSTANCE: window.instance = static_cast<HINSTANCE>(value); return;
    case GWLP_HWNDPARENT:
      // A window with a parent ignores this write; only the owner of a parentless window can be
      // changed here.
      if (!window.parent) window.owner = static_cast<HWND>(value);
      return;
    case GWLP_ID: window.id = value; return;
    case GWL_STYLE: window.style = static_cast<DWORD>(value); return;
    case GWL_EXSTYLE: window.ex_style = static_cast<DWORD>(value); return;
    case GWLP_USERDATA: window.user_data = value; return;
  }
  uint8_t* bytes = ExtraBytes(window, index, size);
  if (size == sizeof(LONG)) {
    const auto narrow = static_cast<LONG>(value);
    std::memcpy(bytes, &narrow, sizeof narrow);
  } else {
    std::memcpy(bytes, &value, sizeof value);
  }
}

LONG_PTR Get(HWND handle, int index, size_t size) {
  base::MutexLock guard(user::tree_lock);
  auto window = user::LookUp(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::optional<LONG_PTR> value = Value(*window, index, size);
  // A stored 0 and a failure both return 0. The last error is set on failure but not cleared on
  // success.
  if (!value) SetLastError(ERROR_INVALID_INDEX);
  return value.value_or(0);
}

LONG_PTR Set(HWND handle, int index, size_t size, LONG_PTR value) {
  base::MutexLock guard(user::tree_lock);
  auto window = user::LookUp(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Reading the old value also validates the index for Store, and one hold of the lock covers
  // both, so no other writer gets in between.
  const std::optional<LONG_PTR> previous = Value(*window, index, size);
  if (!previous) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  Store(*window, index, size, value);
  return *previous;
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND window, int index) { return Get(window, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return Set(window, index, sizeof(LONG_PTR), value);
}
// Named values are cut to LONG after being read, so a procedure pointer or user data wider than
// that needs the Ptr form.
LONG GetWindowLongW(HWND window, int index) { return static_cast<LONG>(Get(window, index, sizeof(LONG))); }
LONG SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(Set(window, index, sizeof(LONG), value));
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return procedure ? procedure(window, message, wparam, lparam) : 0;
}
