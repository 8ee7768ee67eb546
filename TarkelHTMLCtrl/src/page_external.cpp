#include "page_external.h"

namespace tarkel_html {

HRESULT PageExternal::get_ApplicationCmdPtr(IDispatch** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = com::ComPtr<IDispatch>(command_).Detach();
  return S_OK;
}

HRESULT PageExternal::put_ApplicationListenerPtr(IDispatch* newVal) {
  listener_ = newVal;
  return S_OK;
}

}  // namespace tarkel_html
