// IWindowListener with every notification answered E_NOTIMPL, for the
// components whose windows the frame creates, shows and hides: each
// overrides the notifications it acts on.
#pragma once

#include <interfaces/command_hub.h>

#include <automation/dispatch.h>

namespace frame_listener {

class WindowListenerImpl : public automation::DualImpl<IWindowListener> {
 public:
  HRESULT OnCreate(BSTR, UINT) override { return E_NOTIMPL; }
  HRESULT OnDestroy(BSTR) override { return E_NOTIMPL; }
  HRESULT OnShow(BSTR) override { return E_NOTIMPL; }
  HRESULT OnHide(BSTR) override { return E_NOTIMPL; }
  HRESULT OnMove(BSTR, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnResize(BSTR, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnMaximize() override { return E_NOTIMPL; }
  HRESULT OnMinimize() override { return E_NOTIMPL; }
  HRESULT OnRestore() override { return E_NOTIMPL; }
};

}  // namespace frame_listener
