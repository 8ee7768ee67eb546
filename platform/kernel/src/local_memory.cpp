/*
 * Provides the Windows local and global heap calls on top of malloc, with a global block carrying
 * its requested size in front of its bytes.
 */
#include <kernel/local_memory.h>

#include <cstddef>
#include <cstdlib>

// malloc(0) may return null, which a caller would take for a failure, so at least one byte is
// requested.
HLOCAL LocalAllocBytes(size_t size) { return std::malloc(size ? size : 1); }

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

namespace {

// A global block: its size, then its bytes.
struct GlobalBlock {
  size_t size;
  alignas(std::max_align_t) unsigned char bytes[1];
};

}  // namespace

HGLOBAL GlobalAlloc(UINT, size_t size) {
  void* memory = std::calloc(1, offsetof(GlobalBlock, bytes) + (size ? size : 1));
  if (memory == nullptr) return nullptr;
  static_cast<GlobalBlock*>(memory)->size = size;
  return memory;
}

// The handle points at the header and this result lies past it, so GlobalFree and GlobalSize need
// the handle, not this pointer.
void* GlobalLock(HGLOBAL memory) { return memory ? static_cast<GlobalBlock*>(memory)->bytes : nullptr; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

size_t GlobalSize(HGLOBAL memory) { return memory ? static_cast<GlobalBlock*>(memory)->size : 0; }

HGLOBAL GlobalFree(HGLOBAL memory) {
  std::free(memory);
  return nullptr;
}
