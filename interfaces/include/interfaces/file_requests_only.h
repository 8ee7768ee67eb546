// The part of INetAccessCtrl that an object answering only file requests
// leaves out: its connection settings live elsewhere (the loader keeps them on
// its own internet request object), and it neither cancels nor asks for
// headers. Derived classes implement RequestFile and GetRequestId.
#pragma once

#include <interfaces/loader.h>

namespace interfaces {

class FileRequestsOnly : public INetAccessCtrl {
 public:
  using interface_type = INetAccessCtrl;

  HRESULT get_ServerPort(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_ServerPort(SHORT) override { return E_NOTIMPL; }
  HRESULT get_Proxy(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Proxy(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ProxyPort(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_ProxyPort(SHORT) override { return E_NOTIMPL; }
  HRESULT get_UserName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_UserName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Password(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Password(BSTR) override { return E_NOTIMPL; }
  HRESULT get_RequestTimeOut(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RequestTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_AccessType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_AccessType(LONG) override { return E_NOTIMPL; }
  HRESULT RequestCancel(LONG, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
  HRESULT RequestHeader(LONG, BSTR, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
  HRESULT CancelRequestHeader(LONG, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
};

}  // namespace interfaces
