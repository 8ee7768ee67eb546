// Making a memory block as every component does: created by class identifier,
// then given a copy of the bytes.
#pragma once

#include <com/activation.h>
#include <interfaces/loader.h>

namespace memblock {

inline HRESULT NewBlock(const void* bytes, size_t size, com::ComPtr<IMemoryBlockObject>* block,
                        DWORD context = CLSCTX_ALL) {
  com::ComPtr<IMemoryBlockObject> made;
  HRESULT hr = com::CreateInstance(CLSID_MemoryBlockObject, &made, context);
  if (FAILED(hr)) return hr;
  if (!made) return E_UNEXPECTED;
  hr = made->SetBuffer(static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<ULONG>(size));
  if (FAILED(hr)) return hr;
  *block = std::move(made);
  return S_OK;
}

}  // namespace memblock
