// Making a memory block as every component does (created by class
// identifier, then given a copy of the bytes) and reading one back; and a
// maker for components that make blocks often.
#pragma once

#include <base/mutex.h>
#include <com/activation.h>
#include <com/taskmem.h>
#include <memblock/memblock.h>
#include <memblock/storage.h>

#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// Makes memory blocks through the class object it looks up on first use, so
// that making a block does not look the class up again, and has their bytes
// written in place, so that they are not copied once more. Safe to use from
// any thread.
class BlockMaker {
 public:
  explicit BlockMaker(DWORD context = CLSCTX_ALL) : context_(context) {}

  // A new block of `size` bytes of unspecified value, and where they are: the
  // caller writes them before it hands the block on.
  HRESULT Make(size_t size, com::ComPtr<IMemoryBlockObject>* block, BYTE** storage) {
    *storage = nullptr;
    if (size > std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
    com::ComPtr<IMemoryBlockStorage> made;
    HRESULT hr = Create(&made);
    if (FAILED(hr)) return hr;
    BYTE* place = nullptr;
    hr = made->Allocate(static_cast<ULONG>(size), &place);
    if (FAILED(hr)) return hr;
    hr = made.As(block);
    if (SUCCEEDED(hr)) *storage = place;
    return hr;
  }

 private:
  HRESULT Create(com::ComPtr<IMemoryBlockStorage>* made) {
    com::ComPtr<IClassFactory> factory;
    {
      base::MutexLock guard(lock_);
      if (!factory_) {
        const HRESULT hr = CoGetClassObject(CLSID_MemoryBlockObject, context_, nullptr, IClassFactory::iid,
                                            reinterpret_cast<void**>(factory_.ReleaseAndGetAddressOf()));
        if (FAILED(hr)) return hr;
        if (!factory_) return E_UNEXPECTED;
      }
      factory = factory_;
    }
    return factory->CreateInstance(nullptr, IMemoryBlockStorage::iid,
                                   reinterpret_cast<void**>(made->ReleaseAndGetAddressOf()));
  }

  const DWORD context_;
  base::Mutex lock_;
  com::ComPtr<IClassFactory> factory_ GUARDED_BY(lock_);
};

// The bytes a block holds, read where they are: in place when the block
// lends them (a block of this process), otherwise in the copy it hands out in
// task memory, which is freed on destruction.
class BlockBytes {
 public:
  explicit BlockBytes(IMemoryBlockObject* block) {
    if (!block) return;
    com::ComPtr<IMemoryBlockStorage> storage;
    if (SUCCEEDED(block->QueryInterface(IMemoryBlockStorage::iid,
                                        reinterpret_cast<void**>(storage.ReleaseAndGetAddressOf()))) &&
        storage && SUCCEEDED(storage->Lend(&data_, &size_, keeper_.ReleaseAndGetAddressOf()))) {
      ok_ = data_ || size_ == 0;
      return;
    }
    data_ = nullptr;
    size_ = 0;
    result_ = block->GetBuffer(&copy_, &size_);
    if (SUCCEEDED(result_)) {
      data_ = copy_;
      ok_ = data_ || size_ == 0;
    } else {
      copy_ = nullptr;
      size_ = 0;
    }
  }
  ~BlockBytes() { CoTaskMemFree(copy_); }
  BlockBytes(const BlockBytes&) = delete;
  BlockBytes& operator=(const BlockBytes&) = delete;

  // False for a null block or one that could not hand out its bytes.
  bool ok() const { return ok_; }
  // Why a block could not hand out its bytes: what its GetBuffer returned.
  HRESULT result() const { return ok_ ? S_OK : FAILED(result_) ? result_ : E_UNEXPECTED; }
  const BYTE* data() const { return data_; }
  size_t size() const { return data_ ? size_ : 0; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size()}; }

 private:
  const BYTE* data_ = nullptr;
  ULONG size_ = 0;
  BYTE* copy_ = nullptr;          // task memory of a copy
  com::ComPtr<IUnknown> keeper_;  // keeps lent bytes
  bool ok_ = false;
  HRESULT result_ = E_POINTER;  // of GetBuffer, when it was asked
};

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
