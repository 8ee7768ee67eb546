// Class factories: one creates a new object per request; the singleton form
// hands every caller the same object. Both create an object the same way
// and return no exception to their caller.
#pragma once

#include <base/mutex.h>
#include <com/guarded.h>
#include <com/object.h>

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

// Creates T (default-constructible, a com::Object) into *out. A class whose
// creation can fail with a result of its own (it creates another component,
// say) does that in `HRESULT FinalConstruct()`, which runs before the new
// object is handed out; its failure is the creation's result and the object
// is dropped. May throw; callers run it guarded.
template <class T>
HRESULT Construct(ComPtr<T>* out) {
  ComPtr<T> obj = Make<T>();
  if (!obj) return E_OUTOFMEMORY;
  if constexpr (requires(T & t) { t.FinalConstruct(); }) {
    const HRESULT hr = obj->FinalConstruct();
    if (FAILED(hr)) return hr;
  }
  *out = std::move(obj);
  return S_OK;
}

// Creates a new T for each request.
template <class T>
class ClassFactory : public ClassFactoryBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return Guarded([&] {
      ComPtr<T> obj;
      const HRESULT hr = Construct(&obj);
      return FAILED(hr) ? hr : obj->QueryInterface(riid, ppv);
    });
  }
};

// Hands every request the one T it creates on first use. A creation that
// fails keeps nothing, so the next request tries again.
template <class T>
class SingletonClassFactory : public ClassFactoryBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return Guarded([&] {
      base::MutexLock guard(lock_);
      if (!instance_) {
        const HRESULT hr = Construct(&instance_);
        if (FAILED(hr)) return hr;
      }
      return instance_->QueryInterface(riid, ppv);
    });
  }
  // Drops the factory's own reference (when the server shuts down).
  void ReleaseInstance() {
    base::MutexLock guard(lock_);
    instance_.Reset();
  }

 private:
  base::Mutex lock_;
  ComPtr<T> instance_ GUARDED_BY(lock_);
};

}  // namespace com
