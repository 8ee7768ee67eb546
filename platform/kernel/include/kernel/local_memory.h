// Memory that a platform call hands out for the caller to free with
// LocalFree (the data protection calls' output, for one).
#pragma once

#include <cstddef>

using HLOCAL = void*;

// Allocates `size` bytes (at least one); null when memory runs out.
HLOCAL LocalAllocBytes(size_t size);
// Frees what LocalAllocBytes gave (null is allowed); returns null.
HLOCAL LocalFree(HLOCAL memory);
