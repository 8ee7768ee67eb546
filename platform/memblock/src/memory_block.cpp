#include "memory_block.h"

#include <com/taskmem.h>

#include <cstring>
#include <new>

namespace memblock {

HRESULT MemoryBlock::GetBuffer(BYTE** pMem, ULONG* cbSize) {
  if (!pMem || !cbSize) return E_POINTER;
  *pMem = nullptr;
  *cbSize = 0;
  base::MutexLock guard(lock_);
  // An empty block still hands out a valid (one-byte) allocation, so every
  // "did I get a buffer" check of a caller passes.
  auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(size_));
  if (!copy) return E_OUTOFMEMORY;
  if (size_ > 0) std::memcpy(copy, bytes_.get(), size_);
  *pMem = copy;
  *cbSize = static_cast<ULONG>(size_);
  return S_OK;
}

namespace {

// New storage for a block's bytes; null when there is no memory for it.
std::shared_ptr<BYTE[]> NewStorage(ULONG size) {
  try {
    return std::shared_ptr<BYTE[]>(new BYTE[size]);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Holds lent bytes for the borrower.
class LentBytes : public com::Object<IUnknown> {
 public:
  explicit LentBytes(std::shared_ptr<BYTE[]> bytes) : bytes_(std::move(bytes)) {}

 private:
  const std::shared_ptr<BYTE[]> bytes_;
};

}  // namespace

HRESULT MemoryBlock::SetBuffer(BYTE* pMem, ULONG cbSize) {
  if (!pMem && cbSize > 0) return E_POINTER;
  // Copied before the lock is taken; a second SetBuffer replaces the bytes.
  std::shared_ptr<BYTE[]> copy = NewStorage(cbSize);
  if (!copy) return E_OUTOFMEMORY;
  if (cbSize > 0) std::memcpy(copy.get(), pMem, cbSize);
  base::MutexLock guard(lock_);
  bytes_.swap(copy);
  size_ = cbSize;
  return S_OK;
}

HRESULT MemoryBlock::Allocate(ULONG cbSize, BYTE** ppStorage) {
  if (!ppStorage) return E_POINTER;
  *ppStorage = nullptr;
  std::shared_ptr<BYTE[]> storage = NewStorage(cbSize);
  if (!storage) return E_OUTOFMEMORY;
  base::MutexLock guard(lock_);
  bytes_.swap(storage);
  size_ = cbSize;
  *ppStorage = bytes_.get();
  return S_OK;
}

HRESULT MemoryBlock::Lend(const BYTE** ppBytes, ULONG* pcbSize, IUnknown** ppKeeper) {
  if (!ppBytes || !pcbSize || !ppKeeper) return E_POINTER;
  *ppBytes = nullptr;
  *pcbSize = 0;
  *ppKeeper = nullptr;
  base::MutexLock guard(lock_);
  com::ComPtr<LentBytes> keeper = com::Make<LentBytes>(bytes_);
  if (!keeper) return E_OUTOFMEMORY;
  *ppBytes = bytes_.get();
  *pcbSize = static_cast<ULONG>(size_);
  *ppKeeper = keeper.Detach();
  return S_OK;
}

}  // namespace memblock
