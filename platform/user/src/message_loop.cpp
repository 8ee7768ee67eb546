// Looking at a thread's queue: GetMessage, PeekMessage, posting, sending
// across threads, dispatching and waiting.
#include <kernel/error.h>
#include <kernel/thread.h>
#include <user/message_ids.h>
#include <user/queue.h>

#include "input_source.h"
#include "notify.h"
#include "paint_impl.h"
#include "thread_queue.h"
#include "window_impl.h"

#include <chrono>

namespace user {
namespace {

// Which messages a look at the queue takes.
struct Filter {
  // An empty field sets no limit: a null window takes every window's messages, and `first` and
  // `last` both zero take every message number.
  HWND window;
  UINT first;
  UINT last;
  bool Accepts(const MSG& message) const;
};

bool Filter::Accepts(const MSG& message) const {
  // The range includes both ends, so WM_PAINT given as both `first` and `last` takes WM_PAINT
  // alone.
  if ((first || last) && (message.message < first || message.message > last)) return false;
  if (!window) return true;
  // This marker is not a real window, so it is handled before the window comparison below.
  if (window == kThreadMessagesOnly) return message.hwnd == 0;
  return message.hwnd == window || IsChild(window, message.hwnd);
}

// One look at the queue, in the order the header describes.
std::optional<MSG> LookAtQueue(ThreadQueue& queue, const Filter& filter, bool remove) {
  RunPresenterEvents(queue.thread, 0);  // window system input becomes messages first
  // This happens even when `remove` is false; WaitServingSent relies on it to answer senders
  // through a mere peek.
  queue.ServeIncoming();
  auto accept = [&](const MSG& m) { return filter.Accepts(m); };
  if (auto posted = queue.TakePosted(accept, remove)) return posted;
  if (auto input = TakeInputMessage(queue, accept, remove)) return input;
  // The filter is not asked about WM_QUIT, so a loop that takes a narrow range still ends. It
  // comes only after the posted and input messages the filter accepts.
  if (auto code = queue.TakeQuit(remove)) return MakeMessage(0, WM_QUIT, static_cast<WPARAM>(*code), 0);
  // Paint messages are made on demand, so `remove` plays no part: the same window is found again
  // until it no longer needs painting.
  const HWND to_paint =
      WindowToPaint(queue.thread, [&](HWND window) { return filter.Accepts(MakeMessage(window, WM_PAINT, 0, 0)); });
  if (to_paint) return MakeMessage(to_paint, WM_PAINT, 0, 0);
  return queue.TakeTimer(accept, remove);
}

// What is waiting in the queue, painting included.
DWORD QueueStatus(ThreadQueue& queue) {
  // Status() does not cover painting, so the windows are asked here, with a filter that accepts
  // any of them.
  return queue.Status() | (WindowToPaint(queue.thread, [](HWND) { return true; }) ? QS_PAINT : 0);
}

}  // namespace
}  // namespace user

namespace {

bool FilterWindowValid(HWND window) {
  if (!window || window == kThreadMessagesOnly || IsWindow(window)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
  // The result has three values: -1 is a failure yet tests as true, which is why NextModalMessage
  // checks for more than zero.
  if (!message || !FilterWindowValid(window)) return -1;
  auto queue = user::CurrentQueue();
  const user::Filter filter{window, first, last};
  for (;;) {
    if (auto found = user::LookAtQueue(*queue, filter, true)) {
      *message = *found;
      // The message is filled in for WM_QUIT too, so the caller can read the exit code from
      // wParam.
      return found->message == WM_QUIT ? FALSE : TRUE;
    }
    // The last argument lets timers end the wait, since LookAtQueue can return a timer message.
    queue->Wait(0, nullptr, INFINITE, true);
  }
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (!message || !FilterWindowValid(window)) return FALSE;
  auto found = user::LookAtQueue(*user::CurrentQueue(), user::Filter{window, first, last}, remove & PM_REMOVE);
  if (!found) return FALSE;
  *message = *found;
  return TRUE;
}

BOOL PostMessageW(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<user::ThreadQueue> queue;
  if (handle) {
    auto window = user::LookUpLocked(handle);
    if (!window) return FALSE;
    // The shared pointer keeps the queue alive for the Post below, after the window lookup has
    // gone out of scope.
    queue = window->queue;
  } else {
    queue = user::CurrentQueue();
  }
  return queue->Post(user::MakeMessage(handle, message, wparam, lparam)) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
  auto queue = user::QueueOfThread(thread);
  if (!queue || !queue->Post(user::MakeMessage(0, message, wparam, lparam))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto window = user::LookUpLocked(handle);
  if (!window) return 0;
  // On the window's own thread the procedure runs at once, ahead of anything queued.
  if (window->thread == GetCurrentThreadId()) return user::CallWindow(handle, message, wparam, lparam);
  auto self = user::CurrentQueue();
  auto sent = std::make_shared<user::SentMessage>();
  sent->message = user::MakeMessage(handle, message, wparam, lparam);
  sent->sender = self;
  // A refused send returns 0, which the caller can't tell from a procedure that answered 0.
  if (!window->queue->Send(sent)) return 0;
  // Serve what is sent to this thread meanwhile, so threads sending to each
  // other both get their answers.
  while (!sent->done.load(std::memory_order_acquire)) {
    if (self->ServeIncoming()) continue;
    // The answer may have arrived while ServeIncoming looked, so check again before sleeping. The
    // acquire load also orders the read of `result` after `done`.
    if (sent->done.load(std::memory_order_acquire)) break;
    // Timers don't end this wait, because nothing in this loop would take them.
    self->Wait(0, nullptr, INFINITE, false);
  }
  return sent->result;
}

void PostQuitMessage(int exit_code) { user::CurrentQueue()->SetQuit(exit_code); }

LRESULT DispatchMessageW(const MSG* message) {
  if (!message) return 0;
  if (message->message == WM_TIMER && message->lParam) {
    // Only a procedure the thread's timer holds is called, never a value
    // someone posted.
    TIMERPROC procedure = user::CurrentQueue()->TimerProcedure(message->hwnd, message->wParam);
    // With no procedure, or one that differs from lParam, the message is dropped and does not go
    // to the window procedure.
    if (!procedure || reinterpret_cast<LPARAM>(procedure) != message->lParam) return 0;
    procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  if (!message->hwnd) return 0;
  auto window = user::LookUpLocked(message->hwnd);
  if (!window) return 0;
  // A window procedure runs only on the thread that owns the window.
  if (window->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return user::CallWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds,
                                DWORD wake_mask) {
  // One result is kept for the queue, so `count` must stay below the maximum of 64: with 63
  // handles the queue answers as WAIT_OBJECT_0 + 63.
  if (wait_all || count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return WAIT_FAILED;
  }
  auto queue = user::CurrentQueue();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (count) {
      const DWORD signalled = WaitForMultipleObjects(count, handles, FALSE, 0);
      // Handles are polled before the queue, so a signalled handle wins over waiting messages. A
      // failed wait leaves here as well.
      if (signalled != WAIT_TIMEOUT) return signalled;
    }
    if (user::QueueStatus(*queue) & wake_mask) return WAIT_OBJECT_0 + count;
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      // Time is measured from `start`, so early wakes don't lengthen the wait: of 100 ms, a wake
      // after 30 leaves 70. With 0 ms the handles and the queue are looked at once.
      if (spent.count() >= milliseconds) return WAIT_TIMEOUT;
      left = static_cast<DWORD>(milliseconds - spent.count());
    }
    const DWORD answer = queue->Wait(count, handles, left, wake_mask & QS_TIMER);
    // Only a handle or a failure is final here. A queue wake or a timeout goes round again, where
    // the status and the elapsed time decide.
    if (answer == WAIT_FAILED || answer < WAIT_OBJECT_0 + count) return answer;
  }
}

DWORD GetQueueStatus(UINT flags) {
  const DWORD status = user::QueueStatus(*user::CurrentQueue()) & flags & 0xFFFF;
  // Both halves carry the same bits: a status of 0x0008 returns 0x00080008.
  return status << 16 | status;
}

namespace user {

bool PostThreadTask(DWORD thread, std::function<void()> task) {
  auto queue = QueueOfThread(thread);
  return queue && queue->AddTask(std::move(task));
}

bool NextModalMessage(MSG* message) {
  const BOOL got = GetMessageW(message, 0, 0, 0);
  // Taking WM_QUIT cleared it, so it is set again for the loop outside the modal one to end too.
  if (got == FALSE) PostQuitMessage(static_cast<int>(message->wParam));
  return got > 0;
}

DWORD WaitServingSent(HANDLE handle, DWORD milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      // Once the time is used up this stays at 0, as the subtraction would otherwise wrap to a
      // huge wait.
      left = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
    }
    const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
    // With one handle, WAIT_OBJECT_0 + 1 means a sent message is waiting; the handle, a timeout or
    // a failure goes back to the caller.
    if (woken != WAIT_OBJECT_0 + 1) return woken;
    // Looking at the queue serves what was sent to this thread.
    MSG message;
    PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);
  }
}

bool RunModalLoop(const std::function<bool()>& done) {
  // `done` is checked before each message, so a change made elsewhere is noticed only after the
  // next message arrives.
  while (!done()) {
    MSG message;
    if (!NextModalMessage(&message)) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace user
