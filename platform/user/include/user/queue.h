// Per-thread message queues and the message loop.
//
// A thread gets its queue the first time it creates a window or looks at its
// queue (GetMessage, PeekMessage, MsgWaitForMultipleObjects). Looking at a
// queue first serves every message another thread has sent to the thread's
// windows (and the thread's queued tasks); then it takes, in this order, a
// posted message, input, WM_QUIT once PostQuitMessage was called and no
// posted message is left, WM_PAINT, WM_TIMER. WM_QUIT is taken whatever the
// filter. A blocked GetMessage wakes for a post, a send or a task from any
// thread and for a timer that comes due.
//
// A modal loop that takes WM_QUIT ends and posts it again with
// PostQuitMessage, so the loop around it ends too.
#pragma once

#include <kernel/handle.h>
#include <user/message.h>

#include <functional>

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// What MsgWaitForMultipleObjects waits for besides the handles.
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// A filter window of -1 takes only messages posted to the thread (hwnd 0).
inline const HWND kThreadMessagesOnly = static_cast<HWND>(-1);

// 1 for a message, 0 for WM_QUIT, -1 for a filter window that is not a
// window. A filter window also takes its children's messages.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// A post to a window of any thread, or to the calling thread (window 0).
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam);
// Runs the window's procedure on its thread and returns its answer. A sender
// waiting for another thread serves the messages sent to its own thread
// meanwhile, so two threads sending to each other do not block. 0 when the
// window dies or its thread ends before answering.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Posts the character messages of a key message; TRUE for key messages.
BOOL TranslateMessage(const MSG* message);
// Runs the procedure of the message's window (or the timer procedure a
// WM_TIMER carries) and returns its answer.
LRESULT DispatchMessageW(const MSG* message);
// Waits for one of `handles` (as WaitForMultipleObjects does) or for
// something in the calling thread's queue that `wake_mask` asks for, which
// answers WAIT_OBJECT_0 + count. What is already in the queue counts.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds, DWORD wake_mask);
// What is in the calling thread's queue, as QS_ flags in the low word.
DWORD GetQueueStatus(UINT flags);

inline BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last) {
  return GetMessageW(message, window, first, last);
}
inline BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  return PeekMessageW(message, window, first, last, remove);
}
inline BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostMessageW(window, message, wparam, lparam);
}
inline BOOL PostThreadMessage(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostThreadMessageW(thread, message, wparam, lparam);
}
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageW(window, message, wparam, lparam);
}
inline LRESULT DispatchMessage(const MSG* message) { return DispatchMessageW(message); }

namespace user {

// Runs `task` on `thread` the next time that thread looks at its queue (or
// waits in SendMessage), ahead of posted messages and without returning
// anything to its loop. For work that must run on a thread from anywhere:
// calls from other processes to objects homed on it. False when the thread
// has no queue.
bool PostThreadTask(DWORD thread, std::function<void()> task);

// Runs a modal loop on the calling thread until `done` answers true (checked
// before each wait) or WM_QUIT arrives, which is posted again. False when it
// ended on WM_QUIT.
bool RunModalLoop(const std::function<bool()>& done);

// The next message of a modal loop of its own (dialog boxes, menus, moving
// and sizing): false when the loop must end, on an error or on WM_QUIT,
// which is then posted again so the loop outside sees it too.
bool NextModalMessage(MSG* message);

// Waits until `handle` is signalled or `milliseconds` (INFINITE: no limit)
// have passed, serving meanwhile the messages other threads send this thread
// and the calls from other processes queued for it, so that a worker whose
// work needs this thread is not blocked; posted messages stay queued for the
// thread's own loop. WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitServingSent(HANDLE handle, DWORD milliseconds);

}  // namespace user
