// Memory that a platform call hands out for the caller to free with
// LocalFree (the data protection calls' output, for one), and blocks that
// callers and platform calls pass each other by handle (GlobalAlloc: the
// printer settings of the print dialogs, for one).
#pragma once

#include <base/types.h>

#include <cstddef>

using HLOCAL = void*;

// Allocates `size` bytes (at least one); null when memory runs out.
HLOCAL LocalAllocBytes(size_t size);
// Frees what LocalAllocBytes gave (null is allowed); returns null.
HLOCAL LocalFree(HLOCAL memory);

using HGLOBAL = void*;
inline constexpr UINT GMEM_FIXED = 0x0;
inline constexpr UINT GMEM_MOVEABLE = 0x2;
inline constexpr UINT GMEM_ZEROINIT = 0x40;

// A block of `size` bytes, always zeroed (the flags are accepted for their
// callers' sake); null when memory runs out. Blocks never move: GlobalLock
// gives the same address each time.
HGLOBAL GlobalAlloc(UINT flags, size_t size);
void* GlobalLock(HGLOBAL memory);    // null for a null handle
BOOL GlobalUnlock(HGLOBAL memory);   // FALSE: no lock is counted
size_t GlobalSize(HGLOBAL memory);   // the size asked for; 0 for null
HGLOBAL GlobalFree(HGLOBAL memory);  // null
