// VARIANT life cycle and conversions.
//
// Conversions are independent of the process locale and of the LCID passed:
// numbers are written and read with '.' as the decimal point and no grouping.
// The rules are listed in change_type.cpp beside the code that applies them.
#pragma once

#include <automation/types.h>

void VariantInit(VARIANT* pvarg);
// Frees what the variant owns (BSTR, interface reference, array) and leaves
// VT_EMPTY; a VT_BYREF variant owns nothing. DISP_E_BADVARTYPE for an unknown
// type, DISP_E_ARRAYISLOCKED for a locked array (the variant is then kept).
HRESULT VariantClear(VARIANT* pvarg);
// Clears dest, then makes it an independent copy of src (VT_BYREF copies the reference).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Like VariantCopy, but a VT_BYREF source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may be src). On failure dest is unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);
