// Tables that describe a dual interface to the generic IDispatch code. The
// interface compiler writes one InterfaceInfo per dual or dispatch interface;
// the runtime looks names up case-insensitively, checks and coerces the
// arguments to the declared types, and calls the member's thunk.
#pragma once

#include <automation/types.h>

namespace automation {

enum ParamFlag : uint8_t {
  kParamIn = 0x1,
  kParamOut = 0x2,
  kParamRetval = 0x4,
  kParamOptional = 0x8,
};

struct ParamInfo {
  const char* name;
  // The declared automation type of the value (VT_I4, VT_BSTR, VT_BOOL,
  // VT_VARIANT, VT_DISPATCH, VT_UNKNOWN, ...), without VT_BYREF for [out].
  VARTYPE vt;
  uint8_t flags;
  // For interface pointers: the declared interface, which an [in] argument is
  // queried for before the call. Null otherwise.
  const IID* iid;
};

// Calls the member on `self` (the interface pointer the table belongs to).
// `args` holds one VARIANT per declared parameter, in declaration order:
//  - [in] parameters hold the argument already coerced to the declared type
//    (for VT_VARIANT the caller's value as it is; for interface types a
//    pointer already queried for `iid`, in punkVal);
//  - [out] parameters hold an empty slot of the declared type whose value
//    field receives the result (the thunk passes &args[i].lVal, &args[i].bstrVal,
//    &args[i].punkVal, or &args[i] itself for VT_VARIANT).
using MemberThunk = HRESULT (*)(void* self, VARIANT* args);

struct MemberInfo {
  const char* name;
  DISPID dispid;
  WORD invkind;  // one of DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT, _PROPERTYPUTREF
  uint8_t param_count;
  const ParamInfo* params;
  MemberThunk call;
};

struct InterfaceInfo {
  const char* name;
  const IID* iid;
  const InterfaceInfo* base;  // inherited dual interface, or null
  const MemberInfo* members;
  size_t member_count;
};

}  // namespace automation
