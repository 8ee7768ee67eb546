/*
 * Implements the Windows thread calls on detached pthreads. CreateThread passes a heap-allocated
 * StartBlock to RunThread, which runs the caller's routine, records its exit code under
 * StateLock() and wakes the waiters. The handle and the running thread each hold a reference to
 * the Thread object, so closing the handle early does no harm and the exit code outlives the
 * thread.
 */
#include <kernel/thread.h>

#include "waitable.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

namespace {

class Thread final : public kernel::detail::Waitable {
 public:
  bool IsSignaled() const override { return finished_; }
  // Both run with StateLock() held.
  void Finish(DWORD exit_code) {
    exit_code_ = exit_code;
    finished_ = true;
  }
  // Reports STILL_ACTIVE until Finish has run, whatever exit_code_ holds.
  DWORD ExitCode() const { return finished_ ? exit_code_ : STILL_ACTIVE; }

 private:
  bool finished_ = false;
  DWORD exit_code_ = 0;
};

struct StartBlock {
  std::shared_ptr<Thread> thread;  // keeps the object alive while the thread runs
  LPTHREAD_START_ROUTINE start;
  void* parameter;
  DWORD id;
};

std::atomic<DWORD> g_next_thread_id{1};
// 0 means that no id has been given yet; the counter starts at 1 for that reason.
thread_local DWORD t_thread_id = 0;

void* RunThread(void* arg) {
  // Takes ownership of the block, which is freed on return. The lock below is declared later and
  // so released first, before the reference to the Thread is dropped.
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(arg));
  t_thread_id = block->id;
  DWORD exit_code = block->start(block->parameter);
  std::lock_guard lock(kernel::detail::StateLock());
  block->thread->Finish(exit_code);
  kernel::detail::NotifySignalled();
  return nullptr;
}

}  // namespace

DWORD GetCurrentThreadId() {
  // Threads not started by CreateThread, such as the main one, draw an id from the same counter on
  // their first call.
  if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
  return t_thread_id;
}

HANDLE CreateThread(void*, size_t stack_size, LPTHREAD_START_ROUTINE start, void* parameter, DWORD creation_flags,
                    DWORD* thread_id) {
  if (!start || creation_flags != 0) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return nullptr;
  }
  auto thread = std::make_shared<Thread>();
  DWORD id = g_next_thread_id.fetch_add(1);
  auto* block = new StartBlock{thread, start, parameter, id};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN and would leave the default in
  // place, so small requests are raised to it.
  if (stack_size > 0) pthread_attr_setstacksize(&attr, std::max<size_t>(stack_size, PTHREAD_STACK_MIN));
  pthread_t native;
  int error = pthread_create(&native, &attr, RunThread, block);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    // RunThread never started, so the block still belongs to this function.
    delete block;
    SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    return nullptr;
  }
  if (thread_id) *thread_id = id;
  return kernel::detail::AddHandle(std::move(thread));
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exit_code) {
  auto thread = kernel::detail::FindHandleOf<Thread>(handle);
  if (!thread) return FALSE;
  if (!exit_code) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return FALSE;
  }
  std::lock_guard lock(kernel::detail::StateLock());
  *exit_code = thread->ExitCode();
  return TRUE;
}

// A fixed value that stands for whichever thread uses it. It is not in the handle table and needs
// no closing.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(~uintptr_t{1}); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread != GetCurrentThread() || (priority != THREAD_PRIORITY_IDLE && priority != THREAD_PRIORITY_NORMAL)) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return FALSE;
  }
  // The zero priority in `param` is the one Linux requires for both policies used here.
  sched_param param{};
  const int policy = priority == THREAD_PRIORITY_IDLE ? SCHED_IDLE : SCHED_OTHER;
  if (pthread_setschedparam(pthread_self(), policy, &param) != 0) {
    SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
    return FALSE;
  }
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
