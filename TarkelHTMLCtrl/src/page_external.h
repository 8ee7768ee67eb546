// What the pane's pages see as window.external: the frame's command object
// to call, and the page's listener object that hears the broadcasts.
#pragma once

#include <TarkelHTMLCtrl/TarkelHTMLCtrl.h>

#include <automation/dispatch.h>
#include <com/object.h>
#include <com/ptr.h>

namespace tarkel_html {

class PageExternal : public com::Object<automation::DualImpl<ITarkelFunctionHTMLUI>> {
 public:
  // ITarkelFunctionHTMLUI
  HRESULT DebugMethod01() override { return S_OK; }
  HRESULT get_ApplicationCmdPtr(IDispatch** pVal) override;
  HRESULT put_ApplicationListenerPtr(IDispatch* newVal) override;

  void SetCommand(IDispatch* command) { command_ = command; }
  // With a reference, so that a page replacing it during a call does not
  // free the object being called.
  com::ComPtr<IDispatch> listener() const { return listener_; }
  void ClearListener() { listener_ = nullptr; }

 private:
  com::ComPtr<IDispatch> command_;
  com::ComPtr<IDispatch> listener_;
};

}  // namespace tarkel_html
