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

// Creates T (default-constructible, a com::Object) for each request. A class
// whose creation can fail with a result of its own (it creates another
// component, say) does that in `HRESULT FinalConstruct()`, which runs before
// the new object is handed out; its failure is the creation's result.
template <class T>
class ClassFactory : public ClassFactoryBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ComPtr<T> obj = Make<T>();
      if (!obj) return E_OUTOFMEMORY;
      if constexpr (requires(T & t) { t.FinalConstruct(); }) {
        HRESULT hr = obj->FinalConstruct();
        if (FAILED(hr)) return hr;
      }
      return obj->QueryInterface(riid, ppv);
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
