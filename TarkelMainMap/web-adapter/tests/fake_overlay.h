// An overlay control that records the icon objects added to and deleted from
// it; every other member is refused.
#pragma once

#include <interfaces/glyph.h>

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/object.h>

#include <map>
#include <string>

namespace web_adapter_test {

struct IconObject {
  LONG longitude, latitude, icon, size;
  VARIANT_BOOL delete_handle;
  SHORT order;
  LONG target;
  std::u16string name;
  LONG x_offset, y_offset;  // the offsets set when it was added
};

class FakeOverlay : public com::Object<automation::DualImpl<INetGlyphCtrl>> {
 public:
  std::map<LONG, IconObject> objects;
  LONG x_offset = 0, y_offset = 0;

  HRESULT put_XOffset(LONG value) override {
    x_offset = value;
    return S_OK;
  }
  HRESULT put_YOffset(LONG value) override {
    y_offset = value;
    return S_OK;
  }
  HRESULT AddIcon(LONG lon, LONG lat, LONG icon, LONG size, VARIANT_BOOL del, SHORT order, LONG target, BSTR name,
                  LONG* id) override {
    *id = next_id_++;
    objects[*id] = {lon,      lat,     icon, size, del, order, target, std::u16string(automation::BstrView(name)),
                    x_offset, y_offset};
    return S_OK;
  }
  HRESULT DeleteObject(LONG handle, VARIANT_BOOL* deleted) override {
    *deleted = objects.erase(handle) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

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

 private:
  LONG next_id_ = 0x02000001;
};

}  // namespace web_adapter_test
