// Waiting on the main thread without blocking the calls meant for it.
#pragma once

#include <kernel/handle.h>

namespace location {

// Waits until `handle` is signalled or `milliseconds` (INFINITE: no limit)
// have passed. Meanwhile the calling thread serves the messages other threads
// send it and the calls from other processes queued for it, so that a worker
// whose request needs this thread (the loader calling back into it) is not
// blocked; posted messages stay queued for the thread's own loop.
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitServingIncoming(HANDLE handle, DWORD milliseconds);

}  // namespace location
