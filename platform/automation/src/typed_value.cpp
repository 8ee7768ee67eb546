/*
 * Gives VARIANT fields and array elements one set of rules for copying and freeing a value at a
 * bare address. ValueSize is the base: a size of 0 marks a type that cannot be stored, which
 * CopyValue and ClearValue answer with DISP_E_BADVARTYPE. Both call the SAFEARRAY and VARIANT
 * functions, which call them back for what they hold, so nested values are handled by recursion.
 */
#include "typed_value.h"

#include <automation/bstr.h>
#include <automation/safearray.h>
#include <automation/variant.h>

#include <cstring>

namespace automation::detail {

size_t ValueSize(VARTYPE base) {
  switch (base) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

bool IsValidVariantType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  const VARTYPE flags = vt & ~VT_TYPEMASK;
  // VT_EMPTY and VT_NULL have no size but are valid on their own. VT_VARIANT is the reverse: it
  // has a size but needs an array or a reference around it.
  if (flags == 0) return base <= VT_UNKNOWN ? base != VT_VARIANT : ValueSize(base) != 0;
  if (flags == VT_ARRAY || flags == VT_BYREF || flags == (VT_BYREF | VT_ARRAY)) return ValueSize(base) != 0;
  return false;
}

HRESULT CopyValue(VARTYPE vt, const void* src, void* dst) {
  if (vt & VT_ARRAY) {
    SAFEARRAY* copy = nullptr;
    // `copy` stays null on failure, so `dst` receives a zero value either way.
    HRESULT hr = SafeArrayCopy(*static_cast<SAFEARRAY* const*>(src), &copy);
    *static_cast<SAFEARRAY**>(dst) = copy;
    return hr;
  }
  switch (vt) {
    case VT_BSTR: {
      BSTR s = *static_cast<const BSTR*>(src);
      BSTR copy = nullptr;
      if (s) {
        // Copying by byte length keeps embedded zeros and odd lengths. A null string stays null
        // and does not become an empty one.
        copy = SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s));
        if (!copy) {
          *static_cast<BSTR*>(dst) = nullptr;
          return E_OUTOFMEMORY;
        }
      }
      *static_cast<BSTR*>(dst) = copy;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* p = *static_cast<IUnknown* const*>(src);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(dst) = p;
      return S_OK;
    }
    case VT_VARIANT: {
      auto* d = static_cast<VARIANT*>(dst);
      // VariantCopy clears its destination first, which would act on garbage in uninitialised
      // storage.
      VariantInit(d);
      return VariantCopy(d, static_cast<const VARIANT*>(src));
    }
    default: {
      size_t n = ValueSize(vt);
      if (n == 0) return DISP_E_BADVARTYPE;
      std::memcpy(dst, src, n);
      return S_OK;
    }
  }
}

HRESULT ClearValue(VARTYPE vt, void* p) {
  if (vt & VT_ARRAY) {
    auto** slot = static_cast<SAFEARRAY**>(p);
    HRESULT hr = SafeArrayDestroy(*slot);
    // A locked array keeps its slot, so the caller still holds the pointer.
    if (FAILED(hr)) return hr;
    *slot = nullptr;
    return S_OK;
  }
  switch (vt) {
    case VT_BSTR: {
      auto* slot = static_cast<BSTR*>(p);
      SysFreeString(*slot);
      *slot = nullptr;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      auto* slot = static_cast<IUnknown**>(p);
      // The slot is emptied before Release, which may run code that reaches the same slot.
      if (IUnknown* u = *slot) {
        *slot = nullptr;
        u->Release();
      }
      return S_OK;
    }
    case VT_VARIANT: return VariantClear(static_cast<VARIANT*>(p));
    default: {
      size_t n = ValueSize(vt);
      if (n == 0) return DISP_E_BADVARTYPE;
      std::memset(p, 0, n);
      return S_OK;
    }
  }
}

}  // namespace automation::detail
