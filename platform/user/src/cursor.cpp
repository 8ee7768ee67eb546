// The predefined cursors and the cursor shown.
#include <user/cursor.h>

#include "input_state.h"
#include "notify.h"

namespace {

// LoadCursorW and PredefinedCursorId both check against this list, so an id must be here to work
// in either direction.
constexpr WORD kPredefined[] = {32512, 32513, 32514, 32515, 32642, 32643, 32644, 32645, 32646, 32648, 32649};

// Predefined cursors get handles from a range no drawing object uses.
constexpr HCURSOR kFirstCursorHandle = 0xFFFF0000;

}  // namespace

HCURSOR LoadCursorW(HINSTANCE module, const char16_t* name) {
  const auto id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  // Values up to 0xFFFF are ids cast to a pointer; anything above, or any module, gives 0.
  if (module || reinterpret_cast<uintptr_t>(name) > 0xFFFF) return 0;
  // Id 32512 is 0x7F00 and becomes handle 0xFFFF7F00; PredefinedCursorId subtracts the base to get
  // it back.
  for (WORD predefined : kPredefined)
    if (predefined == id) return kFirstCursorHandle + id;
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    base::MutexLock guard(user::input_lock);
    old = std::exchange(user::Input().cursor_shape, cursor);
  }
  // Sent after input_lock is released, and only when the handle has changed.
  if (old != cursor) user::NotifyCursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() {
  base::MutexLock guard(user::input_lock);
  return user::Input().cursor_shape;
}

namespace user {

WORD PredefinedCursorId(HCURSOR cursor) {
  // Handles below the range, 0 included, have no predefined id.
  if (cursor < kFirstCursorHandle) return 0;
  const auto id = static_cast<WORD>(cursor - kFirstCursorHandle);
  for (WORD predefined : kPredefined)
    if (predefined == id) return id;
  return 0;
}

}  // namespace user
