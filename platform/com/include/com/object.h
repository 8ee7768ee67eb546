// The one implementation template of IUnknown. A component class lists its
// interfaces and never writes AddRef, Release or QueryInterface itself:
//
//   class PositionItem : public com::Object<automation::DualImpl<IPositionItem>> { ... };
//   com::ComPtr<PositionItem> item = com::Make<PositionItem>();
//
// QueryInterface answers for each listed interface and every interface it
// derives from (the first listed one for IUnknown and shared bases), then asks
// QueryOther for interfaces the class provides in another way.
#pragma once

#include <com/ptr.h>
#include <com/unknown.h>

#include <atomic>
#include <new>
#include <utility>

namespace com {

// Objects alive in this module (each shared library counts its own), which is
// what DllCanUnloadNow reports.
__attribute__((visibility("hidden"))) inline std::atomic<long> g_module_objects{0};
__attribute__((visibility("hidden"))) inline std::atomic<long> g_module_locks{0};

// The interface a base names when it wraps another (DualImpl<I> implements I).
template <class B, class = void>
struct InterfaceOf {
  using type = B;
};
template <class B>
struct InterfaceOf<B, std::void_t<typename B::interface_type>> {
  using type = typename B::interface_type;
};

template <class... Bases>
class Object : public Bases... {
 public:
  Object() { ++g_module_objects; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!FindInterface<Bases...>(riid, ppv)) {
      HRESULT hr = QueryOther(riid, ppv);
      if (FAILED(hr)) return hr;
      if (!*ppv) return E_NOINTERFACE;
      return S_OK;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // The object's own IUnknown (the first listed interface).
  IUnknown* GetUnknown() { return static_cast<First*>(this); }

 protected:
  virtual ~Object() { --g_module_objects; }
  // Interfaces reached other than by inheritance; must AddRef what it returns.
  virtual HRESULT QueryOther(REFIID, void**) { return E_NOINTERFACE; }

 private:
  template <class B, class...>
  struct FirstOf {
    using type = B;
  };
  using First = typename InterfaceOf<typename FirstOf<Bases...>::type>::type;

  template <class B, class... Rest>
  bool FindInterface(REFIID riid, void** ppv) {
    using I = typename InterfaceOf<B>::type;
    if constexpr (std::is_base_of_v<IUnknown, I>) {
      if (InterfaceChainHas<I>(riid)) {
        *ppv = static_cast<I*>(this);
        return true;
      }
    }
    if constexpr (sizeof...(Rest) > 0) {
      return FindInterface<Rest...>(riid, ppv);
    } else {
      return false;
    }
  }

  std::atomic<ULONG> refs_{0};
};

// Creates an object with one reference held by the result.
template <class T, class... Args>
ComPtr<T> Make(Args&&... args) {
  T* p = new (std::nothrow) T(std::forward<Args>(args)...);
  return ComPtr<T>(p);
}

// Creates an object and queries it for riid, as a class factory does.
template <class T, class... Args>
HRESULT MakeAndQuery(REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<T> obj = Make<T>(std::forward<Args>(args)...);
  if (!obj) return E_OUTOFMEMORY;
  return obj->QueryInterface(riid, ppv);
}

}  // namespace com
