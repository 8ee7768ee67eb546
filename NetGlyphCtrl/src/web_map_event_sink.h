// The control's sink for the map's _IWebMapControlEvents: it reads the
// events' VT_I4 arguments (last argument first, as dispatch passes them) and
// hands paints and clicks to the control. It holds no reference on the
// control, which detaches it before going away; while it relays an event it
// keeps the control alive, since a sink of the control's own events may
// release it meanwhile.
#pragma once

#include <automation/dispatch.h>
#include <com/object.h>

namespace net_glyph {

class NetGlyphCtrl;

class WebMapEventSink : public com::Object<IDispatch> {
 public:
  explicit WebMapEventSink(NetGlyphCtrl* owner) : owner_(owner) {}
  void Detach() { owner_ = nullptr; }

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  NetGlyphCtrl* owner_;
};

}  // namespace net_glyph
