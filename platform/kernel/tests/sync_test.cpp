/*
 * Runs threads, events, waits and critical sections through their handle-based calls and checks
 * what each wait returns and what it consumes. Worker threads get a pointer to state on the test's
 * own stack, so that state has to outlive them. Results come back as exit codes, atomics or plain
 * fields, and the tests read them after waiting on the thread's handle, which makes the thread's
 * writes visible.
 */
#include <kernel/critical_section.h>
#include <kernel/event.h>
#include <kernel/thread.h>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

// One Waiter is shared by several threads at once, hence the atomic count. The event is borrowed:
// the test that made it closes it.
struct Waiter {
  HANDLE event;
  std::atomic<int>* woken;
};

// Counts before returning, so once a thread's handle is signalled its wake is already in the
// total. A failed wait returns 1 uncounted and cannot pass for a wake.
DWORD WaitThenCount(void* arg) {
  auto* w = static_cast<Waiter*>(arg);
  if (WaitForSingleObject(w->event, INFINITE) != WAIT_OBJECT_0) return 1;
  ++*w->woken;
  return 0;
}

TEST(Thread, RunsReportsItsIdAndExitCode) {
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  struct Args {
    HANDLE go;
    // Written by the thread and read by the test only after the thread has ended, so it needs no
    // atomic.
    DWORD seen_id = 0;
  } args{go};
  DWORD id = 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        a->seen_id = GetCurrentThreadId();
        WaitForSingleObject(a->go, INFINITE);
        return 42;
      },
      &args, 0, &id);
  ASSERT_NE(thread, nullptr);
  DWORD code = 0;
  // The thread cannot get past the unset event, so it counts as active here whether or not it has
  // begun to run.
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(args.seen_id, id);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(go));
  // No suspended start, no thread without a routine.
  EXPECT_EQ(CreateThread(
                nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 4, nullptr),
            nullptr);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

// An idle thread runs only on an otherwise idle core; the priority is the
// calling thread's own and can be set back.
TEST(Thread, SetsItsOwnPriorityToIdleAndBack) {
  // -1 is no real policy, so a thread that never stored one fails the check below.
  std::atomic<int> policy_seen{-1};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* seen = static_cast<std::atomic<int>*>(p);
        // The exit code tells which priority call failed: 1 for going idle, 2 for going back.
        if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE)) return 1;
        int policy = -1;
        sched_param param{};
        // Asks pthread for the policy in force instead of trusting the return value of the call
        // above.
        pthread_getschedparam(pthread_self(), &policy, &param);
        *seen = policy;
        return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL) ? 0 : 2;
      },
      &policy_seen, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // 99 is none of the routine's exit codes, so a code left unwritten shows.
  DWORD code = 99;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(policy_seen, SCHED_IDLE);
  EXPECT_TRUE(CloseHandle(thread));

  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 1));
  EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_IDLE));
}

TEST(Handle, BadHandlesFail) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  // No handle is created between the close and this loop, so the closed value cannot have come to
  // name a new object.
  for (HANDLE h : {event, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    // Cleared each round, so that the error of the round before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(h));
  }
  DWORD code;
  HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(GetExitCodeThread(other, &code));  // an event is not a thread
  CloseHandle(other);
  // A name is refused outright, not dropped in favour of an unnamed event.
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "named"), nullptr);
}

TEST(Event, TimeOutWaitsAtLeastTheTime) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Taken before the wait, so the span covers all of it. Only the lower bound is checked, since a
  // busy machine may wake the thread late.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  CloseHandle(event);
}

TEST(Event, ManualResetReleasesAllAndStaysSet) {
  // Created already set; two waits in a row succeed because waiting does not clear a manual-reset
  // event.
  HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  std::atomic<int> woken{0};
  Waiter w{event, &woken};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 3; ++i) threads.push_back(CreateThread(nullptr, 0, WaitThenCount, &w, 0, nullptr));
  // Needs no pause for the threads to block first: the event stays set, so one that starts waiting
  // later passes as well.
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(3, threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(woken, 3);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(event);
}

TEST(Event, AutoResetWakesExactlyOneWaiter) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  Waiter w{event, &woken};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 3; ++i) threads.push_back(CreateThread(nullptr, 0, WaitThenCount, &w, 0, nullptr));
  // Whether a waiter is already blocked or not yet waiting, one signal lets
  // exactly one through and is consumed by it.
  for (int signals = 1; signals <= 3; ++signals) {
    SetEvent(event);
    // Waits for a thread to end, not just to wake, so its count is in. After the second signal,
    // for example, two threads have ended and woken is 2.
    const DWORD first = WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), FALSE, INFINITE);
    // Must stop the test on failure, because the index is used to erase from the vector just
    // below.
    ASSERT_LT(first, WAIT_OBJECT_0 + threads.size());
    EXPECT_EQ(woken, signals);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the wake consumed the signal
    CloseHandle(threads[first - WAIT_OBJECT_0]);
    // An ended thread's handle stays signalled; left in the list, it would satisfy the next wait
    // at once.
    threads.erase(threads.begin() + (first - WAIT_OBJECT_0));
    if (!threads.empty()) {  // the others cannot end without a signal of their own
      EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), FALSE, 0), WAIT_TIMEOUT);
    }
  }
  CloseHandle(event);
}

TEST(Wait, AnyReturnsLowestSignalledIndexAllNeedsEveryObject) {
  HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {manual, automatic};
  SetEvent(automatic);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // a timed-out wait-all takes nothing
  SetEvent(automatic);
  SetEvent(manual);
  // With both set, index 0 wins and the automatic event is left alone. The wait-all on the next
  // line depends on that, as it needs both still set.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // taken by the wait-all
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  SetEvent(automatic);
  // Only the second object is set now, so the result carries its index, 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  CloseHandle(manual);
  CloseHandle(automatic);
}

TEST(CriticalSection, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again

  // Tries from a new thread, because the owner's own attempt would succeed. The thread leaves at
  // once if it gets in, so the probe never keeps the section, and its exit code says whether it
  // entered.
  auto try_elsewhere = [&] {
    HANDLE t = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* section = static_cast<CRITICAL_SECTION*>(p);
          if (!TryEnterCriticalSection(section)) return 0;
          LeaveCriticalSection(section);
          return 1;
        },
        &cs, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    DWORD entered = 0;
    GetExitCodeThread(t, &entered);
    CloseHandle(t);
    return entered;
  };
  EXPECT_EQ(try_elsewhere(), 0u);
  // Two enters need two leaves: this one takes the hold count from 2 to 1, the next from 1 to 0,
  // and only then can another thread get in.
  LeaveCriticalSection(&cs);
  EXPECT_EQ(try_elsewhere(), 0u);  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_EQ(try_elsewhere(), 1u);

  struct Shared {
    CRITICAL_SECTION* cs;
    int counter = 0;
  } shared{&cs};
  std::vector<HANDLE> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* s = static_cast<Shared*>(p);
          for (int k = 0; k < 10000; ++k) {
            kernel::CriticalSectionLock guard(*s->cs);
            // Read and write are separate steps on a plain int, so two threads inside together
            // would lose an increment. The total reaches 4 × 10000 = 40000 only if the lock keeps
            // them apart.
            int seen = s->counter;
            s->counter = seen + 1;
          }
          return 0;
        },
        &shared, 0, nullptr));
  }
  WaitForMultipleObjects(4, threads.data(), TRUE, INFINITE);
  EXPECT_EQ(shared.counter, 40000);
  for (HANDLE t : threads) CloseHandle(t);
  // Comes after all four threads have ended, since none may still be using the section.
  DeleteCriticalSection(&cs);
}

}  // namespace
