// Making a memory block as every component does (created by class
// identifier, then given a copy of the bytes) and reading one back.
#pragma once

#include <com/activation.h>
#include <com/taskmem.h>
#include <interfaces/loader.h>

#include <optional>
#include <string>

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

// The bytes a block holds, copied out of the task memory it hands out; nothing
// for a null block or one that cannot hand out its bytes.
inline std::optional<std::string> ReadBlock(IMemoryBlockObject* block) {
  BYTE* data = nullptr;
  ULONG size = 0;
  if (!block || FAILED(block->GetBuffer(&data, &size))) return std::nullopt;
  std::optional<std::string> bytes;
  if (data || size == 0) bytes.emplace(reinterpret_cast<const char*>(data), size);
  CoTaskMemFree(data);
  return bytes;
}

}  // namespace memblock
