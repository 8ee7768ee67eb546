// Threads with the Win32 start routine, ids, exit codes and Sleep. A thread
// handle is signalled when the thread has ended.
#pragma once

#include <kernel/handle.h>

#include <cstddef>

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD STILL_ACTIVE = 259;

// Starts `start(parameter)` on a new thread. The security attributes are
// ignored; `stack_size` 0 means the default; `creation_flags` must be 0 (no
// suspended start). The thread's id goes to `thread_id` when it is not null.
HANDLE CreateThread(void* security, size_t stack_size, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creation_flags, DWORD* thread_id);

// A process-wide id, never 0, fixed for the life of the calling thread.
DWORD GetCurrentThreadId();

// STILL_ACTIVE while the thread runs, then the routine's return value.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;

// The calling thread, as a handle that only the thread calls below take.
HANDLE GetCurrentThread();

// Sets the calling thread's priority (the handle must be GetCurrentThread()):
// IDLE runs it only when a core has nothing else to do (SCHED_IDLE), NORMAL
// as every other thread. Other priorities and handles fail with
// ERROR_INVALID_PARAMETER.
BOOL SetThreadPriority(HANDLE thread, int priority);

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
