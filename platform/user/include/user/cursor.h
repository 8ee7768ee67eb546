// Cursors: the predefined shapes and the one the pointer shows.
#pragma once

#include <user/message.h>

// Names of the predefined cursors for LoadCursor.
inline const char16_t* MAKEINTRESOURCEW(WORD id) {
  return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(id));
}
inline const char16_t* const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const char16_t* const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const char16_t* const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const char16_t* const IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const char16_t* const IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const char16_t* const IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const char16_t* const IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const char16_t* const IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const char16_t* const IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const char16_t* const IDC_NO = MAKEINTRESOURCEW(32648);
inline const char16_t* const IDC_HAND = MAKEINTRESOURCEW(32649);

// A predefined cursor (module 0); the same handle every time, 0 for a name
// that is not one.
HCURSOR LoadCursorW(HINSTANCE module, const char16_t* name);
// Shows `cursor` on the pointer; the cursor shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

namespace user {

// The id (32512 for IDC_ARROW, ...) of a predefined cursor's handle, 0 for
// any other handle.
WORD PredefinedCursorId(HCURSOR cursor);

}  // namespace user
