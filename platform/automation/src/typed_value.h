// Values of one automation type stored at an address: the shared ground of
// VARIANT (its value field, or what a VT_BYREF points at) and SAFEARRAY
// elements (which are stored the same way, VARIANT elements being whole VARIANTs).
#pragma once

#include <automation/types.h>

namespace automation::detail {

// Bytes one value of the base type takes (VT_VARIANT: 16); 0 when the type
// cannot be stored in an array or behind a reference.
size_t ValueSize(VARTYPE base);

// True for a type a VARIANT may carry: a base type, VT_ARRAY|element,
// VT_BYREF|element or VT_BYREF|VT_ARRAY|element.
bool IsValidVariantType(VARTYPE vt);

// Copies one value of type `vt` (a base type, or VT_ARRAY|element for an array
// pointer) from `src` to uninitialised storage `dst`: BSTRs and arrays are
// duplicated, interfaces gain a reference, VARIANTs are copied with VariantCopy.
// On failure `dst` holds a zero value.
HRESULT CopyValue(VARTYPE vt, const void* src, void* dst);

// Frees what one value of type `vt` at `p` owns and zeroes it.
HRESULT ClearValue(VARTYPE vt, void* p);

// Clears dest and moves `value` into it, leaving `value` VT_EMPTY; when dest
// cannot be cleared, `value` is cleared instead and the error returned.
HRESULT MoveVariant(VARIANT* dest, VARIANT* value);

}  // namespace automation::detail
