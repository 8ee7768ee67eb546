// The sending end of WM_COPYDATA to a window of another process of this
// user (one served by a CopyDataListener). With peer windows enabled,
// FindWindow answers for such a window a stand-in window of the calling
// thread, hidden and never shown on a display. WM_COPYDATA sent to the
// stand-in carries its bytes to the other window, and SendMessage returns
// what the other window's procedure answered, once it has returned. Then
// the last error is ERROR_SUCCESS; otherwise SendMessage returns 0 with the
// last error set: ERROR_TIMEOUT when no answer came within the answer limit,
// ERROR_INVALID_WINDOW_HANDLE when the other window was gone, and
// ERROR_BROKEN_PIPE when the other process refused or closed the connection
// (a process of another user is refused). Each stand-in serves one
// WM_COPYDATA and is destroyed with it.
#pragma once

#include <user/message.h>

#include <chrono>

namespace instance {

inline constexpr std::chrono::seconds kAnswerLimit{10};

// Makes FindWindow look for peer windows (for the calling process, from now
// on). `answer_limit` is how long a stand-in waits for the other window's
// answer.
void EnablePeerWindows(std::chrono::milliseconds answer_limit = kAnswerLimit);

// A stand-in for the window of `class_name` in another process of this
// user, made on the calling thread; 0 when no process listens for it.
HWND FindPeerWindow(const char16_t* class_name);

}  // namespace instance
