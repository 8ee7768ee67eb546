// The overlay graphics control: keeps shapes, icons and their labels by map
// position, paints them into the map's device context while the map paints
// (it has no window of its own), tells its sinks which object a click of the
// map hit, and draws all of them into any device context on request.
//
// It works on a map control given to Init (the main map's web map adapter):
// it converts through that control's IWebMapControl and sinks its
// _IWebMapControlEvents. Results the interface calls TRUE are 1, not
// VARIANT_TRUE. Every method and event runs on the thread that made it.
//
// As a control it behaves as a windowless full control does: it saves and
// loads its defaults (a stream or a property bag), draws a placeholder of
// itself when a container draws it, activates in place through a site that
// hosts windowless objects, tells advised sinks of data, view and state
// changes, takes a container's sinks in one QuickActivate call, holds its
// events while they are frozen, shows an About box, and names its default
// event interface. What this platform lacks is answered E_NOTIMPL: storages,
// type information objects, property frames, windows of its own.
#pragma once

#include "object_store.h"

#include <NetGlyphCtrl/NetGlyphCtrl.h>
#include <automation/dispatch.h>
#include <automation/event_point.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <ole/advise_holder.h>
#include <ole/control.h>
#include <ole/font.h>
#include <ole/persist.h>
#include <ole/property_notify.h>

namespace net_glyph {

class WebMapEventSink;

// A new label font: 9-point "ＭＳ ゴシック" in the Japanese character set.
com::ComPtr<IFontDisp> NewLabelFont();

class NetGlyphCtrl
    : public com::Object<automation::DualImpl<INetGlyphCtrl>, IViewObjectEx, IOleInPlaceObjectWindowless,
                         IOleInPlaceActiveObject, IOleControl, IOleObject, IPersistStreamInit, IPersistStorage,
                         IPersistPropertyBag, ISpecifyPropertyPages, com::ConnectionPointContainerImpl, IQuickActivate,
                         IDataObject, IProvideClassInfo2, IVectorAreaDraw> {
 public:
  NetGlyphCtrl();

  // Properties: the defaults that new objects take.
  HRESULT get_nScale(LONG* pVal) override;
  HRESULT put_nScale(LONG newVal) override;
  HRESULT get_LabelColor(OLE_COLOR* pVal) override;
  HRESULT put_LabelColor(OLE_COLOR newVal) override;
  HRESULT get_nLabelPoint(SHORT* pVal) override;
  HRESULT put_nLabelPoint(SHORT newVal) override;
  HRESULT get_nWidth(SHORT* pVal) override;
  HRESULT put_nWidth(SHORT newVal) override;
  HRESULT get_LineColor(OLE_COLOR* pVal) override;
  HRESULT put_LineColor(OLE_COLOR newVal) override;
  HRESULT get_LabelBkColor(OLE_COLOR* pVal) override;
  HRESULT put_LabelBkColor(OLE_COLOR newVal) override;
  HRESULT get_Visible(VARIANT_BOOL* pVal) override;
  HRESULT put_Visible(VARIANT_BOOL newVal) override;
  HRESULT get_FillStyle(LONG* pstyle) override;
  HRESULT put_FillStyle(LONG style) override;
  HRESULT get_FillColor(OLE_COLOR* pclr) override;
  HRESULT put_FillColor(OLE_COLOR clr) override;
  HRESULT get_DrawStyle(LONG* pstyle) override;
  HRESULT put_DrawStyle(LONG style) override;
  HRESULT AboutBox() override;
  HRESULT Init(IDispatch* lpDispatch, VARIANT_BOOL* fRet) override;
  HRESULT DeInit() override;
  HRESULT AddPolyline(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                      BSTR lpszName, LONG* lpObjectID) override;
  HRESULT AddIcon(LONG lLongitude, LONG lLatitude, LONG lIconHandle, LONG nSize, VARIANT_BOOL bDelHandle, SHORT nOrder,
                  LONG lTargetHandle, BSTR lpszName, LONG* lpObjID) override;
  HRESULT DeleteObject(LONG lHandle, VARIANT_BOOL* fRet) override;
  HRESULT ShowObject(LONG lHandle, VARIANT_BOOL bShow, VARIANT_BOOL* fRet) override;
  HRESULT GetOrder(LONG nObject, SHORT nOrder, LONG* lpObjID) override;
  HRESULT SetOrder(LONG lIndex, SHORT nOrder, LONG lTargetHandle, VARIANT_BOOL* fRet) override;
  HRESULT GetLineColor(LONG lHandle, OLE_COLOR* lpRetColor) override;
  HRESULT SetLineColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) override;
  HRESULT GetLabelColor(LONG lHandle, OLE_COLOR* lpRetColor) override;
  HRESULT SetLabelColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) override;
  HRESULT GetLineWidth(LONG lHandle, SHORT* lpWidth) override;
  HRESULT SetLineWidth(LONG lHandle, SHORT nNewWidth, SHORT* lpWidth) override;
  HRESULT DrawItem() override;
  HRESULT GetFillStyle(LONG lHandle, LONG* lpstyle) override;
  HRESULT SetFillStyle(LONG lHandle, LONG style, LONG* lpstyle) override;
  HRESULT GetFillColor(LONG lHandle, OLE_COLOR* lpclr) override;
  HRESULT SetFillColor(LONG lHandle, OLE_COLOR clr, OLE_COLOR* lpclr) override;
  HRESULT GetDrawStyle(LONG lHandle, LONG* lpstyle) override;
  HRESULT SetDrawStyle(LONG lHandle, LONG style, LONG* lpstyle) override;
  HRESULT AddCircle(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                    BSTR lpszName, LONG* lpObjectID) override;
  HRESULT AddPolygon(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                     BSTR lpszName, LONG* lpObjectID) override;
  HRESULT get_XOffset(LONG* pVal) override;
  HRESULT put_XOffset(LONG newVal) override;
  HRESULT get_YOffset(LONG* pVal) override;
  HRESULT put_YOffset(LONG newVal) override;
  HRESULT GetLabelBkColor(LONG lHandle, OLE_COLOR* lpRetColor) override;
  HRESULT SetLabelBkColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) override;
  HRESULT GetLabelName(LONG lHandle, BSTR* lpszRetName) override;
  HRESULT SetLabelName(LONG lHandle, BSTR lpszName, BSTR* lpszRetName) override;
  HRESULT GetLabelBkStyle(LONG lHandle, LONG* lpstyle) override;
  HRESULT SetLabelBkStyle(LONG lHandle, LONG style, LONG* lpstyle) override;
  HRESULT putref_Font(IFontDisp* pFont) override;
  HRESULT put_Font(IFontDisp* pFont) override;
  HRESULT get_Font(IFontDisp** ppFont) override;
  HRESULT get_LabelBkStyle(LONG* pstyle) override;
  HRESULT put_LabelBkStyle(LONG newVal) override;

  // Drawing every visible object into a caller's device context.
  HRESULT PrefetchArea(LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView, LONG lReserved,
                       IVectorAreaDrawCallback* pCallback, LONG* plResult) override;
  HRESULT DrawArea(LONG hDC, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView) override;

  // Persistence: the property map of property_map.h. InitNew and Load (of
  // either form) run once in the control's life; again: E_UNEXPECTED.
  // IsDirty answers S_OK after a change of a saved property, InitNew, or a
  // save that kept the flag; S_FALSE after a load or a clearing save.
  HRESULT GetClassID(CLSID* pClassID) override;
  HRESULT IsDirty() override;
  HRESULT InitNew() override;
  HRESULT Load(IStream* pStm) override;
  HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* pCbSize) override;
  HRESULT Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
  HRESULT Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;

  // Structured storage does not exist on this platform: E_NOTIMPL.
  HRESULT InitNew(IStorage* pStg) override;
  HRESULT Load(IStorage* pStg) override;
  HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) override;
  HRESULT SaveCompleted(IStorage* pStgNew) override;
  HRESULT HandsOffStorage() override;

  // Drawing, hit testing and the view's sink (view_object.cpp).
  HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev, HDC hdcDraw,
               LPCRECTL lprcBounds, LPCRECTL lprcWBounds, BOOL (*pfnContinue)(uint64_t), uint64_t dwContinue) override;
  HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                      LOGPALETTE** ppColorSet) override;
  HRESULT Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) override;
  HRESULT Unfreeze(DWORD dwFreeze) override;
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override;
  HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override;
  HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, SIZEL* lpsizel) override;
  HRESULT GetRect(DWORD dwAspect, RECTL* pRect) override;
  HRESULT GetViewStatus(DWORD* pdwStatus) override;
  HRESULT QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc, LONG lCloseHint, DWORD* pHitResult) override;
  HRESULT QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc, LONG lCloseHint,
                       DWORD* pHitResult) override;
  HRESULT GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                           DVEXTENTINFO* pExtentInfo, SIZEL* pSizel) override;

  // Data: no formats, only change notification (view_object.cpp).
  HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
  HRESULT QueryGetData(FORMATETC* pformatetc) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
  HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
  HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
  HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  HRESULT DUnadvise(DWORD dwConnection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

  // Activation in one call, property pages, class information
  // (view_object.cpp).
  HRESULT QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) override;
  HRESULT SetContentExtent(SIZEL* pSizel) override;
  HRESULT GetContentExtent(SIZEL* pSizel) override;
  HRESULT GetPages(CAUUID* pPages) override;
  HRESULT GetClassInfo(ITypeInfo** ppTI) override;
  HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;

  // Embedding: site, verbs, extent, state sinks (ole_object.cpp).
  HRESULT SetClientSite(IOleClientSite* pClientSite) override;
  HRESULT GetClientSite(IOleClientSite** ppClientSite) override;
  HRESULT SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) override;
  HRESULT Close(DWORD dwSaveOption) override;
  HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) override;
  HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
  HRESULT InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) override;
  HRESULT GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) override;
  HRESULT DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                 LPCRECT lprcPosRect) override;
  HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) override;
  HRESULT Update() override;
  HRESULT IsUpToDate() override;
  HRESULT GetUserClassID(CLSID* pClsid) override;
  HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) override;
  HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
  HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
  HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  HRESULT Unadvise(DWORD dwConnection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) override;
  HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) override;
  HRESULT SetColorScheme(LOGPALETTE* pLogpal) override;

  // In-place activation without a window, and the control calls
  // (in_place.cpp).
  HRESULT GetWindow(HWND* phwnd) override;
  HRESULT ContextSensitiveHelp(BOOL fEnterMode) override;
  HRESULT InPlaceDeactivate() override;
  HRESULT UIDeactivate() override;
  HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
  HRESULT ReactivateAndUndo() override;
  HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override;
  HRESULT GetDropTarget(IDropTarget** ppDropTarget) override;
  HRESULT TranslateAccelerator(MSG* lpmsg) override;
  HRESULT OnFrameWindowActivate(BOOL fActivate) override;
  HRESULT OnDocWindowActivate(BOOL fActivate) override;
  HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) override;
  HRESULT EnableModeless(BOOL fEnable) override;
  HRESULT GetControlInfo(CONTROLINFO* pCI) override;
  HRESULT OnMnemonic(MSG* pMsg) override;
  HRESULT OnAmbientPropertyChange(DISPID dispID) override;
  HRESULT FreezeEvents(BOOL bFreeze) override;

  // The map's paint and click events, as the event sink relays them.
  void OnStartPaint(int32_t real_scale);
  void OnPainting(HDC dc, const PositionBox& view, int32_t real_scale);
  void OnEndPaint();
  void OnClick(DISPID event, int32_t longitude, int32_t latitude);

  bool initialised() const { return initialised_; }
  ShapeStore& shapes() { return shapes_; }
  IconStore& icons() { return icons_; }

 protected:
  ~NetGlyphCtrl() override;

 private:
  HRESULT AddShape(OverlayShapeKind kind, const VARIANT& coordinates, SHORT order, LONG target, LONG longitude,
                   LONG latitude, BSTR name, LONG* result);
  OverlayLabelRecord NewLabel(BSTR name, Position anchor, int32_t x_offset, int32_t y_offset) const;
  // The store a public handle belongs to by its kind bits, or null.
  template <class F>
  auto WithObjectStore(LONG handle, F&& f);
  // The label of a shape or icon handle, or null.
  OverlayLabelRecord* LabelOf(LONG handle);
  // A property put: stored, marked for saving, data change sent.
  template <class T>
  HRESULT Put(T* member, T value);
  // A stock property put: refused by a sink's veto, then stored and
  // announced to property, view and data sinks.
  template <class T>
  HRESULT PutStock(DISPID id, T* member, T value);
  // Tells the data sinks that the control's data changed.
  void SendOnDataChange();
  // Has the control's picture drawn again: by the site while active in
  // place, else by telling the view sink.
  void FireViewChange();
  // Fires an event at the event sinks unless events are frozen.
  template <class F>
  void FireEvent(F&& f);
  // Activates in place (and, for UI-activating verbs, in the user
  // interface) through a site that hosts windowless objects.
  HRESULT InPlaceActivate(LONG verb);
  // The frame and document window of the active site, when it has a window.
  void GetWindowContext(com::ComPtr<IOleInPlaceFrame>* frame, com::ComPtr<IOleInPlaceUIWindow>* document,
                        RECT* position, RECT* clip);
  // The container's design mode: its ambient user mode is false.
  bool InDesignMode();
  HRESULT LabelFont(HFONT* font);
  void ClearStores();
  // Stores a put property's value and marks the control as needing a save.
  template <class T>
  HRESULT Store(T* member, T value);
  // Claims the one InitNew or Load of the control's life.
  bool BeginPersistenceInit();

  ShapeStore shapes_;
  IconStore icons_;
  com::ComPtr<IWebMapControl> map_;
  com::ComPtr<WebMapEventSink> sink_;
  DWORD sink_cookie_ = kNotAdvised;
  DWORD draw_cookie_ = 0;
  bool initialised_ = false;
  bool draw_requested_ = false;
  bool painting_ = false;
  int32_t last_paint_scale_ = 0;

  OLE_COLOR label_bk_color_ = 0;
  OLE_COLOR line_color_ = 0x00FF00;
  SHORT width_ = 1;
  SHORT label_point_ = 1;
  OLE_COLOR label_color_ = 0xFFFFFF;
  LONG reference_scale_ = 0;
  VARIANT_BOOL visible_ = VARIANT_TRUE;
  LONG x_offset_ = 0;
  LONG y_offset_ = 0;
  LONG label_bk_style_ = 1;
  LONG draw_style_ = 0;
  OLE_COLOR fill_color_ = 0xFFFFFF;
  LONG fill_style_ = 1;
  com::ComPtr<IFontDisp> font_;

  bool persistence_initialised_ = false;
  bool dirty_ = false;
  SIZEL extent_ = kDefaultExtent;
  com::ComPtr<IOleClientSite> client_site_;
  com::ComPtr<IOleInPlaceSiteWindowless> in_place_site_;
  bool in_place_active_ = false;
  bool ui_active_ = false;
  RECT position_{};
  com::ComPtr<IOleAdviseHolder> ole_advise_;
  com::ComPtr<IDataAdviseHolder> data_advise_;
  com::ComPtr<IAdviseSink> view_sink_;
  DWORD view_aspects_ = 0;
  DWORD view_advf_ = 0;
  int freeze_count_ = 0;

  automation::DispatchConnectionPoint events_{GetUnknown(), DIID__INetGlyphCtrlEvents};
  com::ConnectionPoint<IPropertyNotifySink> property_notify_{GetUnknown()};

  static constexpr DWORD kNotAdvised = 0xFEFEFEFE;
  // 100 x 50 pixels at 96 pixels per inch, in HIMETRIC.
  static constexpr SIZEL kDefaultExtent{2646, 1323};
};

}  // namespace net_glyph
