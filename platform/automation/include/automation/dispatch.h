// IDispatch, and the generic implementation of it that every dual interface
// uses: names and DISPIDs come from the interface's generated table
// (`I::dispatch_info()`), arguments are checked and coerced by the runtime.
#pragma once

#include <automation/dispatch_table.h>
#include <automation/types.h>

struct ITypeInfo : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00020401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
};

struct IDispatch : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};

inline constexpr const IID& IID_IDispatch = IDispatch::iid;

namespace automation {

// Maps names to DISPIDs through `info` and its base tables, ignoring case.
// Unknown names get DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME.
HRESULT TableGetIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids);

// Invokes a member of `self` (an interface pointer described by `info`).
// `result` is an [out] value: on success it is overwritten (not cleared
// first) with the retval, or VT_EMPTY when the member has none; on failure it
// is left alone. The method's own HRESULT is returned as it is, success codes
// such as S_FALSE included.
HRESULT TableInvoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, UINT* arg_err);

// Implements IDispatch for a dual interface I on top of I's generated table.
// A component class derives from DualImpl<IFoo> instead of IFoo.
template <class I>
class DualImpl : public I {
 public:
  using interface_type = I;

  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return TableGetIDsOfNames(I::dispatch_info(), names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* arg_err) override {
    return TableInvoke(I::dispatch_info(), static_cast<I*>(this), id, flags, params, result, excep, arg_err);
  }
};

}  // namespace automation
