// The memory-block class: keeps a copy of the bytes it is given and hands out
// a new copy in task memory on every read. Safe to use from any thread.
#pragma once

#include <interfaces/loader.h>
#include <com/object.h>

#include <mutex>
#include <vector>

namespace memblock {

class MemoryBlock : public com::Object<IMemoryBlockObject> {
 public:
  HRESULT GetBuffer(BYTE** pMem, ULONG* cbSize) override;
  HRESULT SetBuffer(BYTE* pMem, ULONG cbSize) override;

 private:
  std::mutex lock_;
  std::vector<BYTE> bytes_;
};

}  // namespace memblock
