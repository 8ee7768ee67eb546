// Task memory: the allocator both sides of an interface agree on for [out]
// buffers. A zero-byte request still gives a valid, freeable pointer.
#pragma once

#include <base/types.h>

void* CoTaskMemAlloc(size_t cb);
void* CoTaskMemRealloc(void* pv, size_t cb);
void CoTaskMemFree(void* pv);
