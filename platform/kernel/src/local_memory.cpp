#include <kernel/local_memory.h>

#include <cstdlib>

HLOCAL LocalAllocBytes(size_t size) { return std::malloc(size ? size : 1); }

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}
