// The memory-block class: keeps a copy of the bytes it is given and hands out
// a new copy in task memory on every read, or lends them in place. Replacing
// the bytes puts new storage in place of the old, so lent bytes never change. Safe to use from any thread; the
// storage a maker fills in place is written before the block is handed on.
#pragma once

#include <base/mutex.h>
#include <com/object.h>
#include <memblock/memblock.h>
#include <memblock/storage.h>

#include <cstddef>
#include <memory>
#include <mutex>

namespace memblock {

class MemoryBlock : public com::Object<IMemoryBlockObject, IMemoryBlockStorage> {
 public:
  HRESULT GetBuffer(BYTE** pMem, ULONG* cbSize) override;
  HRESULT SetBuffer(BYTE* pMem, ULONG cbSize) override;
  HRESULT Allocate(ULONG cbSize, BYTE** ppStorage) override;
  HRESULT Lend(const BYTE** ppBytes, ULONG* pcbSize, IUnknown** ppKeeper) override;

 private:
  base::Mutex lock_;
  // Shared with the keepers of lent bytes.
  std::shared_ptr<BYTE[]> bytes_ GUARDED_BY(lock_);
  size_t size_ GUARDED_BY(lock_) = 0;
};

}  // namespace memblock
