// A thread's message queue: posted messages, messages other threads sent and
// wait for, tasks, the quit request and the thread's timers. Any thread adds
// to it under its lock and wakes the owner through its event; only the owner
// takes from it.
#pragma once

#include <base/mutex.h>
#include <kernel/handle.h>
#include <user/message.h>
#include <user/timer.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace user {

class ThreadQueue;

// A message another thread waits for; the serving thread stores the answer,
// sets `done` and wakes the sender.
struct SentMessage {
  MSG message{};
  LRESULT result = 0;
  std::atomic<bool> done{false};
  std::shared_ptr<ThreadQueue> sender;
};

// Input waiting in a queue, with the text a key types. A mouse message is
// queued unaddressed: its window (which only chose the queue) is found when
// it comes to be taken, from the capture and the windows at that time.
struct InputMessage {
  MSG message{};
  std::u16string text;
  uint64_t serial = 0;
  bool unaddressed = false;
};

struct Timer {
  HWND window = 0;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC procedure = nullptr;
  uint64_t due = 0;
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD thread);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  const DWORD thread;

  // Any thread. False once the owning thread has ended.
  bool Post(const MSG& message);
  bool Send(std::shared_ptr<SentMessage> message);
  bool AddTask(std::function<void()> task);
  // A mouse move replaces a mouse move to the same window still waiting last.
  bool PostInput(InputMessage input);
  void Wake();

  // The owner: serves every sent message and task waiting now; true when
  // there was one.
  bool ServeIncoming();
  // The owner: the first posted message `accept` takes; removed when `remove`.
  std::optional<MSG> TakePosted(const std::function<bool(const MSG&)>& accept, bool remove);
  // The owner: the first input `accept` takes, left in the queue.
  std::optional<InputMessage> PeekInput(const std::function<bool(const MSG&)>& accept);
  void RemoveInput(uint64_t serial);
  // The owner: the first input when it is still unaddressed, removed; and
  // putting it back first once addressed.
  std::optional<InputMessage> TakeUnaddressedFirst();
  void PutInputFirst(InputMessage input);
  // The owner: the key message last taken, for TranslateMessage.
  void SetLastKey(WPARAM key, std::u16string text);
  std::optional<std::u16string> TextOfLastKey(WPARAM key);
  // The owner: drops what was posted to a window being destroyed.
  void DropPostedFor(HWND window);
  // The owner: sleeps until woken, one of `handles` is signalled or the next
  // timer comes due (when `timers`); the handles' WaitForMultipleObjects
  // answer, or WAIT_OBJECT_0 + count when woken. On the presenter's thread
  // the wait runs the window system's events meanwhile.
  DWORD Wait(DWORD count, const HANDLE* handles, DWORD milliseconds, bool timers);

  // QS_ flags of what is waiting (timers only when due).
  DWORD Status();

  void SetQuit(int exit_code);
  // The quit request, taken when `remove`.
  std::optional<int> TakeQuit(bool remove);

  // Timers.
  UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure);
  bool KillTimer(HWND window, UINT_PTR id);
  void KillTimersOf(HWND window);
  // The procedure of a live timer, or null.
  TIMERPROC TimerProcedure(HWND window, UINT_PTR id);
  // The first due timer `accept` takes, as a WM_TIMER; restarted when `remove`.
  std::optional<MSG> TakeTimer(const std::function<bool(const MSG&)>& accept, bool remove);

  // Called when the owning thread ends: senders waiting on it get 0.
  void Close();

 private:
  // Milliseconds until the next timer comes due, INFINITE without timers.
  DWORD UntilNextTimer();
  // Wait on the presenter's thread, running its events until one of
  // `handles` (the last is the queue's wake) is signalled: false when this
  // is not that thread; else the answer in `answer`.
  bool WaitRunningEvents(const std::vector<HANDLE>& handles, DWORD milliseconds, DWORD* answer);
  void WaitLookingAtHandles(const std::vector<HANDLE>& handles, DWORD milliseconds, DWORD* answer);

  HANDLE wake_;  // an auto-reset event
  base::Mutex lock_;
  std::deque<MSG> posted_ GUARDED_BY(lock_);
  std::deque<std::shared_ptr<SentMessage>> sent_ GUARDED_BY(lock_);
  std::deque<std::function<void()>> tasks_ GUARDED_BY(lock_);
  std::deque<InputMessage> input_ GUARDED_BY(lock_);
  uint64_t next_serial_ GUARDED_BY(lock_) = 1;
  WPARAM last_key_ = 0;  // the owner's alone
  std::u16string last_key_text_;
  std::optional<int> quit_ GUARDED_BY(lock_);
  std::vector<Timer> timers_ GUARDED_BY(lock_);
  UINT_PTR next_thread_timer_ GUARDED_BY(lock_) = 1;
  bool closed_ GUARDED_BY(lock_) = false;
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of `thread`, or null when it has none.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread);
// Every live queue.
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();

// A message record stamped with the current time.
MSG MakeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace user
