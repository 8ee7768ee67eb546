// A stand-in for the overlay graphics control that logs its attaching and
// detaching into an engine stand-in's log and answers everything else
// E_NOTIMPL, registered under the control's class identifier while it lives.
#pragma once

#include <interfaces/glyph.h>

#include <automation/dispatch.h>
#include <com/activation.h>
#include <com/class_factory.h>
#include <com/object.h>
#include <zn_fakes/fake_map_engine.h>

#include <memory>

#include "main_map_window.h"

namespace tarkel_main_map {

class FakeGlyphCtrl : public com::Object<automation::DualImpl<INetGlyphCtrl>> {
 public:
  explicit FakeGlyphCtrl(std::shared_ptr<zn_fakes::EngineCallLog> log) : log_(std::move(log)) {}

  HRESULT get_nScale(LONG* pVal) override { return E_NOTIMPL; }
  HRESULT put_nScale(LONG newVal) override { return E_NOTIMPL; }
  HRESULT get_LabelColor(OLE_COLOR* pVal) override { return E_NOTIMPL; }
  HRESULT put_LabelColor(OLE_COLOR newVal) override { return E_NOTIMPL; }
  HRESULT get_nLabelPoint(SHORT* pVal) override { return E_NOTIMPL; }
  HRESULT put_nLabelPoint(SHORT newVal) override { return E_NOTIMPL; }
  HRESULT get_nWidth(SHORT* pVal) override { return E_NOTIMPL; }
  HRESULT put_nWidth(SHORT newVal) override { return E_NOTIMPL; }
  HRESULT get_LineColor(OLE_COLOR* pVal) override { return E_NOTIMPL; }
  HRESULT put_LineColor(OLE_COLOR newVal) override { return E_NOTIMPL; }
  HRESULT get_LabelBkColor(OLE_COLOR* pVal) override { return E_NOTIMPL; }
  HRESULT put_LabelBkColor(OLE_COLOR newVal) override { return E_NOTIMPL; }
  HRESULT get_Visible(VARIANT_BOOL* pVal) override { return E_NOTIMPL; }
  HRESULT put_Visible(VARIANT_BOOL newVal) override { return E_NOTIMPL; }
  HRESULT get_FillStyle(LONG* pstyle) override { return E_NOTIMPL; }
  HRESULT put_FillStyle(LONG style) override { return E_NOTIMPL; }
  HRESULT get_FillColor(OLE_COLOR* pclr) override { return E_NOTIMPL; }
  HRESULT put_FillColor(OLE_COLOR clr) override { return E_NOTIMPL; }
  HRESULT get_DrawStyle(LONG* pstyle) override { return E_NOTIMPL; }
  HRESULT put_DrawStyle(LONG style) override { return E_NOTIMPL; }
  HRESULT AboutBox() override { return E_NOTIMPL; }
  HRESULT Init(IDispatch* lpDispatch, VARIANT_BOOL* fRet) override {
    log_->calls.push_back(lpDispatch ? "glyph.Init(object)" : "glyph.Init(null)");
    if (fRet) *fRet = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT DeInit() override {
    log_->calls.push_back("glyph.DeInit()");
    return S_OK;
  }
  HRESULT AddPolyline(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                      BSTR lpszName, LONG* lpObjectID) override {
    return E_NOTIMPL;
  }
  HRESULT AddIcon(LONG lLongitude, LONG lLatitude, LONG lIconHandle, LONG nSize, VARIANT_BOOL bDelHandle, SHORT nOrder,
                  LONG lTargetHandle, BSTR lpszName, LONG* lpObjID) override {
    return E_NOTIMPL;
  }
  HRESULT DeleteObject(LONG lHandle, VARIANT_BOOL* fRet) override { return E_NOTIMPL; }
  HRESULT ShowObject(LONG lHandle, VARIANT_BOOL bShow, VARIANT_BOOL* fRet) override { return E_NOTIMPL; }
  HRESULT GetOrder(LONG nObject, SHORT nOrder, LONG* lpObjID) override { return E_NOTIMPL; }
  HRESULT SetOrder(LONG lIndex, SHORT nOrder, LONG lTargetHandle, VARIANT_BOOL* fRet) override { return E_NOTIMPL; }
  HRESULT GetLineColor(LONG lHandle, OLE_COLOR* lpRetColor) override { return E_NOTIMPL; }
  HRESULT SetLineColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) override { return E_NOTIMPL; }
  HRESULT GetLabelColor(LONG lHandle, OLE_COLOR* lpRetColor) override { return E_NOTIMPL; }
  HRESULT SetLabelColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) override { return E_NOTIMPL; }
  HRESULT GetLineWidth(LONG lHandle, SHORT* lpWidth) override { return E_NOTIMPL; }
  HRESULT SetLineWidth(LONG lHandle, SHORT nNewWidth, SHORT* lpWidth) override { return E_NOTIMPL; }
  HRESULT DrawItem() override { return E_NOTIMPL; }
  HRESULT GetFillStyle(LONG lHandle, LONG* lpstyle) override { return E_NOTIMPL; }
  HRESULT SetFillStyle(LONG lHandle, LONG style, LONG* lpstyle) override { return E_NOTIMPL; }
  HRESULT GetFillColor(LONG lHandle, OLE_COLOR* lpclr) override { return E_NOTIMPL; }
  HRESULT SetFillColor(LONG lHandle, OLE_COLOR clr, OLE_COLOR* lpclr) override { return E_NOTIMPL; }
  HRESULT GetDrawStyle(LONG lHandle, LONG* lpstyle) override { return E_NOTIMPL; }
  HRESULT SetDrawStyle(LONG lHandle, LONG style, LONG* lpstyle) override { return E_NOTIMPL; }
  HRESULT AddCircle(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                    BSTR lpszName, LONG* lpObjectID) override {
    return E_NOTIMPL;
  }
  HRESULT AddPolygon(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                     BSTR lpszName, LONG* lpObjectID) override {
    return E_NOTIMPL;
  }
  HRESULT GetLabelBkColor(LONG lHandle, OLE_COLOR* lpRetColor) override { return E_NOTIMPL; }
  HRESULT SetLabelBkColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) override { return E_NOTIMPL; }
  HRESULT GetLabelName(LONG lHandle, BSTR* lpszRetName) override { return E_NOTIMPL; }
  HRESULT SetLabelName(LONG lHandle, BSTR lpszName, BSTR* lpszRetName) override { return E_NOTIMPL; }
  HRESULT GetLabelBkStyle(LONG lHandle, LONG* lpstyle) override { return E_NOTIMPL; }
  HRESULT SetLabelBkStyle(LONG lHandle, LONG style, LONG* lpstyle) override { return E_NOTIMPL; }
  HRESULT putref_Font(IFontDisp* pFont) override { return E_NOTIMPL; }
  HRESULT put_Font(IFontDisp* pFont) override { return E_NOTIMPL; }
  HRESULT get_Font(IFontDisp** ppFont) override { return E_NOTIMPL; }
  HRESULT get_LabelBkStyle(LONG* pstyle) override { return E_NOTIMPL; }
  HRESULT put_LabelBkStyle(LONG newVal) override { return E_NOTIMPL; }
  HRESULT get_XOffset(LONG* pVal) override { return E_NOTIMPL; }
  HRESULT put_XOffset(LONG newVal) override { return E_NOTIMPL; }
  HRESULT get_YOffset(LONG* pVal) override { return E_NOTIMPL; }
  HRESULT put_YOffset(LONG newVal) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<zn_fakes::EngineCallLog> log_;
};

class FakeGlyphClass {
 public:
  explicit FakeGlyphClass(std::shared_ptr<zn_fakes::EngineCallLog> log) : factory_(com::Make<Factory>(std::move(log))) {
    CoRegisterClassObject(kNetGlyphCtrlClass, factory_.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~FakeGlyphClass() { CoRevokeClassObject(cookie_); }
  FakeGlyphClass(const FakeGlyphClass&) = delete;
  FakeGlyphClass& operator=(const FakeGlyphClass&) = delete;

 private:
  class Factory : public com::ClassFactoryBase {
   public:
    explicit Factory(std::shared_ptr<zn_fakes::EngineCallLog> log) : log_(std::move(log)) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
      log_->calls.push_back("glyph.Created");
      return com::MakeAndQuery<FakeGlyphCtrl>(riid, ppv, log_);
    }

   private:
    std::shared_ptr<zn_fakes::EngineCallLog> log_;
  };
  com::ComPtr<Factory> factory_;
  DWORD cookie_ = 0;
};

}  // namespace tarkel_main_map
