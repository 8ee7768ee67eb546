/*
 * Initialises, clears, copies and moves VARIANTs, leaving the work for each type to CopyValue and
 * ClearValue. VariantCopy clears the destination and then copies into it, while VariantCopyInd
 * follows a reference into a local value and hands that over through MoveVariant. A destination
 * that cannot be cleared, such as one holding a locked array, keeps its value and the error is
 * returned.
 */
#include <automation/variant.h>

#include "typed_value.h"

#include <cstring>

using automation::detail::ClearValue;
using automation::detail::CopyValue;
using automation::detail::IsValidVariantType;

namespace {

// The address of the value a VARIANT holds directly (its value field).
void* ValueField(VARIANT* v) { return &v->llVal; }
const void* ValueField(const VARIANT* v) { return &v->llVal; }

}  // namespace

void VariantInit(VARIANT* pvarg) {
  if (pvarg) std::memset(pvarg, 0, sizeof(VARIANT));
}

HRESULT VariantClear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  if (!IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
  // A reference owns nothing, so clearing it leaves the value it points at untouched.
  const bool owns = !(vt & VT_BYREF) && ((vt & VT_ARRAY) || vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN);
  if (owns) {
    HRESULT hr = ClearValue(vt, ValueField(pvarg));
    if (FAILED(hr)) return hr;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Clearing dest would otherwise destroy the source before it is read.
  if (dest == src) return S_OK;
  if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
  // From here the old value is gone, so a copy that fails later leaves dest VT_EMPTY.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  // Only the pointer is copied, so both VARIANTs refer to the same value.
  if (src->vt & VT_BYREF) {
    *dest = *src;
    return S_OK;
  }
  switch (src->vt) {
    case VT_EMPTY:
    // These carry no value, and CopyValue would refuse them for having no size.
    case VT_NULL: dest->vt = src->vt; return S_OK;
    default: break;
  }
  hr = CopyValue(src->vt, ValueField(src), ValueField(dest));
  if (FAILED(hr)) {
    VariantInit(dest);
    return hr;
  }
  // Set last, so the type never describes a value that was not stored.
  dest->vt = src->vt;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
  if (!src->byref) return E_INVALIDARG;
  VARIANT value;
  VariantInit(&value);
  const VARTYPE vt = src->vt & ~VT_BYREF;
  if (vt == VT_VARIANT) {
    // One level only: a reference to a reference is refused.
    if (src->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
    HRESULT hr = VariantCopy(&value, src->pvarVal);
    if (FAILED(hr)) return hr;
  } else {
    HRESULT hr = CopyValue(vt, src->byref, ValueField(&value));
    // The type is still VT_EMPTY and a failed copy leaves a zero value, so nothing needs freeing.
    if (FAILED(hr)) return hr;
    value.vt = vt;
  }
  // The copy is complete before dest is touched, so dest may be src.
  return automation::detail::MoveVariant(dest, &value);
}

namespace automation::detail {

HRESULT MoveVariant(VARIANT* dest, VARIANT* value) {
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(value);
    return hr;
  }
  *dest = *value;
  // Ownership went with the bitwise copy; resetting the source keeps the value from being freed
  // twice.
  VariantInit(value);
  return S_OK;
}

}  // namespace automation::detail
