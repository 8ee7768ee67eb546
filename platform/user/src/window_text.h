// The text the default procedure keeps for each window.
#pragma once

#include <user/message.h>

namespace user {

void StoreText(HWND window, const char16_t* text);
// Copies at most count - 1 characters and a terminator; the number copied.
int CopyText(HWND window, char16_t* buffer, int count);
int TextLength(HWND window);

}  // namespace user
