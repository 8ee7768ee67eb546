/*
 * Gives a thread that asks for one a queue of posted messages, sent messages, tasks, input and
 * timers, which other threads find by thread id. Producers add under lock_ and then wake the
 * owner, which drains the queue through ServeIncoming and the Take and Peek methods and sleeps in
 * Wait. A sent message is shared with its sender: the owner stores the result, sets the done flag
 * and wakes the sender's queue. Window procedures and tasks run with lock_ released, `accept`
 * callbacks with it held. When the thread ends, its windows are dismantled before the queue closes
 * and leaves the map.
 */
#include "thread_queue.h"

#include <base/no_destructor.h>
#include <kernel/event.h>
#include <kernel/thread.h>
#include <user/message_ids.h>
#include <user/queue.h>

#include "notify.h"
#include "window_impl.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace user {
namespace {

struct Queues {
  // Guards the map only; a queue's contents have their own lock.
  base::Mutex lock;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> by_thread GUARDED_BY(lock);
};

Queues& TheQueues() {
  static base::NoDestructor<Queues> queues;
  return *queues;
}

// Closes the thread's queue when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  // The windows go while the queue is still open and can be found, then Close frees waiting
  // senders, then the map lets go. Others may hold the queue longer, but from then on it refuses
  // new work.
  ~QueueHolder() {
    if (!queue) return;
    DismantleWindowsOfThread(queue->thread);
    queue->Close();
    Queues& queues = TheQueues();
    base::MutexLock guard(queues.lock);
    queues.by_thread.erase(queue->thread);
  }
};

thread_local QueueHolder t_holder;

}  // namespace

// The event resets itself when a wait takes it and starts unset. Several wakes before one wait
// merge into one, so the owner must look at everything after waking.
ThreadQueue::ThreadQueue(DWORD thread) : thread(thread), wake_(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

ThreadQueue::~ThreadQueue() { CloseHandle(wake_); }

// A thread that runs the presenter may be waiting in the presenter's events rather than on wake_,
// so both are signalled.
void ThreadQueue::Wake() {
  SetEvent(wake_);
  WakePresenter(thread);
}

bool ThreadQueue::Post(const MSG& message) {
  {
    base::MutexLock guard(lock_);
    if (closed_) return false;
    posted_.push_back(message);
  }
  Wake();
  return true;
}

bool ThreadQueue::Send(std::shared_ptr<SentMessage> message) {
  {
    // closed_ is read under the same lock that Close sets it under. A message is therefore either
    // refused here or released by Close, and its sender never waits on one that nobody will serve.
    base::MutexLock guard(lock_);
    if (closed_) return false;
    sent_.push_back(std::move(message));
  }
  Wake();
  return true;
}

bool ThreadQueue::AddTask(std::function<void()> task) {
  {
    base::MutexLock guard(lock_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  Wake();
  return true;
}

bool ThreadQueue::PostInput(InputMessage input) {
  {
    base::MutexLock guard(lock_);
    if (closed_) return false;
    // Lets a caller look at input with PeekInput and later remove exactly that entry. If move 7 is
    // merged into move 8 in between, RemoveInput(7) erases nothing and the newer move survives.
    input.serial = next_serial_++;
    // Only the last entry is merged, and only for the same window, so move, click, move stays
    // three entries and the click keeps its place.
    if (input.message.message == WM_MOUSEMOVE && !input_.empty() && input_.back().message.message == WM_MOUSEMOVE &&
        input_.back().message.hwnd == input.message.hwnd && input_.back().unaddressed == input.unaddressed)
      input_.back() = std::move(input);
    else
      input_.push_back(std::move(input));
  }
  Wake();
  return true;
}

std::optional<InputMessage> ThreadQueue::PeekInput(const std::function<bool(const MSG&)>& accept) {
  base::MutexLock guard(lock_);
  for (const InputMessage& input : input_)
    if (accept(input.message)) return input;
  return std::nullopt;
}

void ThreadQueue::RemoveInput(uint64_t serial) {
  base::MutexLock guard(lock_);
  std::erase_if(input_, [&](const InputMessage& input) { return input.serial == serial; });
}

std::optional<InputMessage> ThreadQueue::TakeUnaddressedFirst() {
  base::MutexLock guard(lock_);
  if (input_.empty() || !input_.front().unaddressed) return std::nullopt;
  InputMessage first = std::move(input_.front());
  input_.pop_front();
  return first;
}

// The entry keeps the serial it was given, so RemoveInput can still find it.
void ThreadQueue::PutInputFirst(InputMessage input) {
  base::MutexLock guard(lock_);
  input_.push_front(std::move(input));
}

// Neither this nor TextOfLastKey takes lock_, so both belong on the queue's own thread.
void ThreadQueue::SetLastKey(WPARAM key, std::u16string text) {
  last_key_ = key;
  last_key_text_ = std::move(text);
}

std::optional<std::u16string> ThreadQueue::TextOfLastKey(WPARAM key) {
  if (key != last_key_) return std::nullopt;
  return last_key_text_;
}

// Takes one item at a time and runs it with lock_ released, so that a handler can post or send to
// this same queue. Sent messages are looked for first on every round, so one that arrives during a
// task is served before the next task. Returns whether anything ran.
bool ThreadQueue::ServeIncoming() {
  bool served = false;
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    std::function<void()> task;
    {
      base::MutexLock guard(lock_);
      if (!sent_.empty()) {
        sent = std::move(sent_.front());
        sent_.pop_front();
      } else if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      } else {
        return served;
      }
    }
    served = true;
    if (task) {
      task();
      continue;
    }
    const MSG& m = sent->message;
    sent->result = CallWindow(m.hwnd, m.message, m.wParam, m.lParam);
    // The release store comes after the result is written, so a sender that sees done with an
    // acquire load also sees the result. Waking it earlier could let it look too soon and sleep
    // again.
    sent->done.store(true, std::memory_order_release);
    sent->sender->Wake();
  }
}

std::optional<MSG> ThreadQueue::TakePosted(const std::function<bool(const MSG&)>& accept, bool remove) {
  base::MutexLock guard(lock_);
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!accept(*it)) continue;
    // Copied before the erase, which invalidates the iterator.
    MSG found = *it;
    if (remove) posted_.erase(it);
    return found;
  }
  return std::nullopt;
}

void ThreadQueue::DropPostedFor(HWND window) {
  base::MutexLock guard(lock_);
  // Sent messages are kept, because their senders are still waiting for an answer.
  std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == window; });
  std::erase_if(input_, [&](const InputMessage& input) { return input.message.hwnd == window; });
}

DWORD ThreadQueue::Wait(DWORD count, const HANDLE* handles, DWORD milliseconds, bool timers) {
  // Shortens the wait to the next timer: 5000 ms with a timer due in 40 becomes 40, and the caller
  // sees WAIT_TIMEOUT.
  if (timers) milliseconds = std::min(milliseconds, UntilNextTimer());
  std::vector<HANDLE> all(handles, handles + count);
  // Added last so that the caller's handles keep their indexes: with two handles, WAIT_OBJECT_0 +
  // 2 means the queue was woken. When several are signalled the lowest index is reported, so the
  // caller's handles come first.
  all.push_back(wake_);
  DWORD answer;
  if (WaitRunningEvents(all, milliseconds, &answer)) return answer;
  return WaitForMultipleObjects(static_cast<DWORD>(all.size()), all.data(), FALSE, milliseconds);
}

bool ThreadQueue::WaitRunningEvents(const std::vector<HANDLE>& handles, DWORD milliseconds, DWORD* answer) {
  // False leaves `answer` unset and tells Wait to block in the ordinary way.
  if (!IsPresenterThread(thread)) return false;
  // Watching for signals before the first look, so that none comes between
  // a look and the presenter's wait unnoticed.
  const bool watch = handles.size() > 1;
  // The last handle is wake_, for which Wake already rouses the presenter; watching is needed only
  // when the caller passed handles of its own.
  if (watch) WakePresenterForSignals(true);
  WaitLookingAtHandles(handles, milliseconds, answer);
  if (watch) WakePresenterForSignals(false);
  return true;
}

void ThreadQueue::WaitLookingAtHandles(const std::vector<HANDLE>& handles, DWORD milliseconds, DWORD* answer) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // A zero timeout only looks, but still takes the signal of a handle that resets itself, so the
    // answer must be passed on and not asked for twice.
    const DWORD ready = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 0);
    if (ready != WAIT_TIMEOUT) {
      *answer = ready;
      return;
    }
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (spent.count() >= milliseconds) {
        *answer = WAIT_TIMEOUT;
        return;
      }
      // Each round waits only for what is left: of 100 ms with 30 spent, 70. INFINITE is never
      // counted down.
      left = static_cast<DWORD>(milliseconds - spent.count());
    }
    RunPresenterEvents(thread, left);
  }
}

DWORD ThreadQueue::Status() {
  base::MutexLock guard(lock_);
  DWORD status = 0;
  // A pending quit is kept apart from posted_ but reported as a posted message.
  if (!posted_.empty() || quit_) status |= QS_POSTMESSAGE;
  if (!sent_.empty() || !tasks_.empty()) status |= QS_SENDMESSAGE;
  for (const InputMessage& input : input_) {
    const UINT m = input.message.message;
    // Input that is neither a move nor a key message counts as a mouse button.
    status |= m == WM_MOUSEMOVE ? QS_MOUSEMOVE : m >= WM_KEYFIRST && m <= WM_KEYLAST ? QS_KEY : QS_MOUSEBUTTON;
  }
  const uint64_t now = Now();
  for (const Timer& timer : timers_)
    if (timer.due <= now) status |= QS_TIMER;
  return status;
}

void ThreadQueue::SetQuit(int exit_code) {
  {
    base::MutexLock guard(lock_);
    quit_ = exit_code;
  }
  Wake();
}

std::optional<int> ThreadQueue::TakeQuit(bool remove) {
  base::MutexLock guard(lock_);
  std::optional<int> quit = quit_;
  if (remove) quit_.reset();
  return quit;
}

UINT_PTR ThreadQueue::SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure) {
  // An interval of 0 becomes USER_TIMER_MINIMUM, so a timer can't be due again at once.
  interval = std::clamp(interval, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  {
    base::MutexLock guard(lock_);
    auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    // A timer with the same window and id is reused: its interval and procedure are replaced and
    // its time starts over.
    if (it == timers_.end()) {
      if (!window) {
        // A windowless timer gets a new id unless `id` names one of them.
        UINT_PTR fresh = next_thread_timer_;
        // With 5 next and windowless timers 5 and 6 running, the new one gets 7 and the next
        // search starts at 8.
        while (std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return !t.window && t.id == fresh; }))
          ++fresh;
        id = fresh;
        next_thread_timer_ = fresh + 1;
      }
      it = timers_.insert(timers_.end(), Timer{window, id, 0, nullptr, 0});
    }
    it->interval = interval;
    it->procedure = procedure;
    it->due = Now() + interval;
  }
  Wake();  // the owner's wait may need a shorter timeout
  return id;
}

bool ThreadQueue::KillTimer(HWND window, UINT_PTR id) {
  base::MutexLock guard(lock_);
  auto it =
      std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void ThreadQueue::KillTimersOf(HWND window) {
  base::MutexLock guard(lock_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window; }),
                timers_.end());
}

TIMERPROC ThreadQueue::TimerProcedure(HWND window, UINT_PTR id) {
  base::MutexLock guard(lock_);
  for (const Timer& timer : timers_)
    if (timer.window == window && timer.id == id) return timer.procedure;
  return nullptr;
}

std::optional<MSG> ThreadQueue::TakeTimer(const std::function<bool(const MSG&)>& accept, bool remove) {
  base::MutexLock guard(lock_);
  const uint64_t now = Now();
  for (Timer& timer : timers_) {
    if (timer.due > now) continue;
    MSG m = MakeMessage(timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure));
    if (!accept(m)) continue;
    // Counted from now and not from the old due time, so missed periods merge. With an interval of
    // 100, a timer due at 1000 and taken at 1350 gives one message and is due next at 1450.
    if (remove) timer.due = now + timer.interval;
    return m;
  }
  return std::nullopt;
}

DWORD ThreadQueue::UntilNextTimer() {
  base::MutexLock guard(lock_);
  if (timers_.empty()) return INFINITE;
  const uint64_t now = Now();
  uint64_t next = UINT64_MAX;
  for (const Timer& timer : timers_) next = std::min(next, timer.due);
  // Capped one below INFINITE, which would otherwise turn a long but finite wait into an endless
  // one.
  return next <= now ? 0 : static_cast<DWORD>(std::min<uint64_t>(next - now, INFINITE - 1));
}

void ThreadQueue::Close() {
  std::deque<std::shared_ptr<SentMessage>> waiting;
  {
    base::MutexLock guard(lock_);
    closed_ = true;
    // Swapped out so that the senders are woken without holding lock_. Their messages are marked
    // done without being run, which leaves each result as it was.
    waiting.swap(sent_);
    tasks_.clear();
    input_.clear();
    timers_.clear();
  }
  for (auto& sent : waiting) {
    sent->done.store(true, std::memory_order_release);
    sent->sender->Wake();
  }
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  // Made on first use. The map makes it findable by other threads, and the thread-local holder
  // takes it out again when the thread ends.
  if (!t_holder.queue) {
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    Queues& queues = TheQueues();
    base::MutexLock guard(queues.lock);
    queues.by_thread[queue->thread] = queue;
    t_holder.queue = std::move(queue);
  }
  return t_holder.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread) {
  Queues& queues = TheQueues();
  base::MutexLock guard(queues.lock);
  auto it = queues.by_thread.find(thread);
  // Null for a thread that never asked for a queue or has already ended.
  return it == queues.by_thread.end() ? nullptr : it->second;
}

// A snapshot, so the caller can work with the queues without holding the map's lock.
std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
  Queues& queues = TheQueues();
  base::MutexLock guard(queues.lock);
  std::vector<std::shared_ptr<ThreadQueue>> all;
  for (auto& [thread, queue] : queues.by_thread) all.push_back(queue);
  return all;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  // Keeps the low 32 bits of the clock, so message times wrap around and should be compared by
  // difference.
  m.time = static_cast<DWORD>(Now());
  return m;
}

}  // namespace user
