// Class factories: one creates a new object per request; the singleton form
// hands every caller the same object.
#pragma once

#include <com/object.h>

#include <mutex>

namespace com {

// What every factory shares: LockServer keeps the module loaded.
class ClassFactoryBase : public Object<IClassFactory> {
 public:
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      ++g_module_locks;
    else
      --g_module_locks;
    return S_OK;
  }
};

// Creates T (default-constructible, a com::Object) for each request.
template <class T>
class ClassFactory : public ClassFactoryBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      return MakeAndQuery<T>(riid, ppv);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
};

// Hands every request the one object it creates on first use.
template <class T>
class SingletonClassFactory : public ClassFactoryBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    std::lock_guard guard(lock_);
    if (!instance_) {
      instance_ = Make<T>();
      if (!instance_) return E_OUTOFMEMORY;
    }
    return instance_->QueryInterface(riid, ppv);
  }
  // Drops the factory's own reference (when the server shuts down).
  void ReleaseInstance() {
    std::lock_guard guard(lock_);
    instance_.Reset();
  }

 private:
  std::mutex lock_;
  ComPtr<T> instance_;
};

}  // namespace com
