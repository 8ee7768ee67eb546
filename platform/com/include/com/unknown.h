// IUnknown and IClassFactory. Every interface is an abstract struct whose
// virtual functions are its slots in declaration order; it carries its
// identifier as `iid` and names its base interface as `base_type`, which is
// what QueryInterface tables and smart pointers use. Interfaces never declare
// destructors, so no hidden slot is added.
#pragma once

#include <base/hresult.h>
#include <com/guid.h>

#include <type_traits>

#define COM_DECLARE_INTERFACE_ID(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  static constexpr IID iid {                                                 \
    d1, d2, d3, { b0, b1, b2, b3, b4, b5, b6, b7 }                           \
  }

struct IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = void;
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::iid, reinterpret_cast<void**>(pp));
  }
};

struct IClassFactory : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// The identifier of interface I, as `__uuidof(I)` gives it elsewhere.
template <class I>
constexpr const IID& uuidof() {
  return I::iid;
}

inline constexpr const IID& IID_IUnknown = IUnknown::iid;
inline constexpr const IID& IID_IClassFactory = IClassFactory::iid;

// True when `riid` names I or any interface I derives from.
template <class I>
constexpr bool InterfaceChainHas(REFIID riid) {
  if (riid == I::iid) return true;
  if constexpr (std::is_void_v<typename I::base_type>) {
    return false;
  } else {
    return InterfaceChainHas<typename I::base_type>(riid);
  }
}
