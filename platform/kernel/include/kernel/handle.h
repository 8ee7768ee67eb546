// Kernel object handles and waiting. A HANDLE is an opaque pointer-sized
// value carrying a 32-bit id into a process-wide table, so a closed or
// made-up handle is detected.
#pragma once

#include <kernel/error.h>

#include <cstdint>

using HANDLE = void*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE handle);

// WAIT_OBJECT_0 when the object is signalled (an auto-reset event is reset
// by the wait that takes it), WAIT_TIMEOUT after `milliseconds`, WAIT_FAILED
// for a bad handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// With `wait_all` false: WAIT_OBJECT_0 + the lowest index of a signalled
// object. With `wait_all` true: WAIT_OBJECT_0 once all are signalled at the
// same moment; only then are they taken.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);

namespace kernel {

// Calls `listener` whenever some object may have become signalled, so that
// a thread sleeping in another event loop can look at the handles it
// watches. It runs with the objects' lock held and must not use kernel
// objects. One for the process; nullptr removes it.
void SetSignalListener(void (*listener)());

}  // namespace kernel
