// SAFEARRAY: arrays of automation values with per-dimension bounds.
//
// Dimensions are numbered from 1 as given to SafeArrayCreate; the descriptor
// keeps their bounds in reverse order (rgsabound[0] is the last dimension).
// An index vector names dimension 1 first, and dimension 1 varies fastest in
// memory. Element types: I1, UI1, I2, UI2, I4, UI4, INT, UINT, I8, UI8, R4,
// R8, CY, DATE, BSTR, BOOL, ERROR, VARIANT (16-byte elements), DISPATCH, UNKNOWN.
#pragma once

#include <automation/types.h>

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while it is locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// Copies the element out: a new BSTR, an added reference, a VariantCopy.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
// Stores a copy of the value; pv is the BSTR, the interface pointer, the
// VARIANT*, or a pointer to the number, as for the element type.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// A deep copy; a null source gives a null copy.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
