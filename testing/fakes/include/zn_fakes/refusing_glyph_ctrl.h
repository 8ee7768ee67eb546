// An overlay graphics control that refuses every member with E_NOTIMPL; test
// stand-ins derive from it and answer only the members they are about.
#pragma once

#include <interfaces/glyph.h>

#include <automation/dispatch.h>
#include <com/object.h>

namespace zn_fakes {

// Answers the whole overlay control interface with one fixed failure code and holds no state of
// its own. A test double derives from it and overrides just the members its test is about, so a
// call the test did not foresee comes back as a visible failure rather than a silent success. The
// bodies ignore their arguments: null pointers are accepted, and output parameters are left
// exactly as the caller set them. Overriding one half of a get/put pair leaves the other half
// refusing, because no body here calls another.
class RefusingGlyphCtrl : public com::Object<automation::DualImpl<INetGlyphCtrl>> {
 public:
  // An output parameter is not cleared before the refusal, so a caller that starts with a scale of
  // 7 still sees 7 afterwards and has only the HRESULT to go by.
  HRESULT get_nScale(LONG*) override { return E_NOTIMPL; }
  HRESULT put_nScale(LONG) override { return E_NOTIMPL; }
  HRESULT get_LabelColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_LabelColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_nLabelPoint(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_nLabelPoint(SHORT) override { return E_NOTIMPL; }
  HRESULT get_nWidth(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_nWidth(SHORT) override { return E_NOTIMPL; }
  HRESULT get_LineColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_LineColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_LabelBkColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_LabelBkColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_FillStyle(LONG*) override { return E_NOTIMPL; }
  HRESULT put_FillStyle(LONG) override { return E_NOTIMPL; }
  HRESULT get_FillColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_FillColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_DrawStyle(LONG*) override { return E_NOTIMPL; }
  HRESULT put_DrawStyle(LONG) override { return E_NOTIMPL; }
  HRESULT AboutBox() override { return E_NOTIMPL; }
  // The VARIANT_BOOL result stays unwritten too, so code that needs a successful start requires a
  // derived class that overrides this and sets the flag itself.
  HRESULT Init(IDispatch*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT DeInit() override { return E_NOTIMPL; }
  HRESULT AddPolyline(VARIANT, SHORT, LONG, LONG, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT ShowObject(LONG, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetOrder(LONG, SHORT, LONG*) override { return E_NOTIMPL; }
  HRESULT SetOrder(LONG, SHORT, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetLineColor(LONG, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT SetLineColor(LONG, OLE_COLOR, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT GetLabelColor(LONG, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT SetLabelColor(LONG, OLE_COLOR, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT GetLineWidth(LONG, SHORT*) override { return E_NOTIMPL; }
  HRESULT SetLineWidth(LONG, SHORT, SHORT*) override { return E_NOTIMPL; }
  HRESULT DrawItem() override { return E_NOTIMPL; }
  HRESULT GetFillStyle(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT SetFillStyle(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetFillColor(LONG, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT SetFillColor(LONG, OLE_COLOR, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT GetDrawStyle(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT SetDrawStyle(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT AddCircle(VARIANT, SHORT, LONG, LONG, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT AddPolygon(VARIANT, SHORT, LONG, LONG, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT get_XOffset(LONG*) override { return E_NOTIMPL; }
  HRESULT get_YOffset(LONG*) override { return E_NOTIMPL; }
  HRESULT GetLabelBkColor(LONG, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT SetLabelBkColor(LONG, OLE_COLOR, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT GetLabelName(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT SetLabelName(LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetLabelBkStyle(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT SetLabelBkStyle(LONG, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT putref_Font(IFontDisp*) override { return E_NOTIMPL; }
  HRESULT put_Font(IFontDisp*) override { return E_NOTIMPL; }
  HRESULT get_Font(IFontDisp**) override { return E_NOTIMPL; }
  HRESULT get_LabelBkStyle(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LabelBkStyle(LONG) override { return E_NOTIMPL; }
  HRESULT put_XOffset(LONG) override { return E_NOTIMPL; }
  HRESULT put_YOffset(LONG) override { return E_NOTIMPL; }
  HRESULT AddIcon(LONG, LONG, LONG, LONG, VARIANT_BOOL, SHORT, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT DeleteObject(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

}  // namespace zn_fakes
