// Events: manual-reset events stay signalled until reset and release every
// waiter; auto-reset events release exactly one waiter and reset themselves.
#pragma once

#include <kernel/handle.h>

// Named events are not provided: a non-null `name` fails with
// ERROR_INVALID_PARAMETER. The security attributes are ignored.
HANDLE CreateEvent(void* security, BOOL manual_reset, BOOL initial_state, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
