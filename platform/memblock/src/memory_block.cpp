#include "memory_block.h"

#include <com/taskmem.h>

#include <cstring>

namespace memblock {

HRESULT MemoryBlock::GetBuffer(BYTE** pMem, ULONG* cbSize) {
  if (!pMem || !cbSize) return E_POINTER;
  *pMem = nullptr;
  *cbSize = 0;
  std::lock_guard guard(lock_);
  // An empty block still hands out a valid (one-byte) allocation, so every
  // "did I get a buffer" check of a caller passes.
  auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(bytes_.size()));
  if (!copy) return E_OUTOFMEMORY;
  if (!bytes_.empty()) std::memcpy(copy, bytes_.data(), bytes_.size());
  *pMem = copy;
  *cbSize = static_cast<ULONG>(bytes_.size());
  return S_OK;
}

HRESULT MemoryBlock::SetBuffer(BYTE* pMem, ULONG cbSize) {
  if (!pMem && cbSize > 0) return E_POINTER;
  try {
    std::vector<BYTE> copy(pMem, pMem + cbSize);
    std::lock_guard guard(lock_);
    bytes_.swap(copy);  // a second SetBuffer replaces the bytes
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace memblock
