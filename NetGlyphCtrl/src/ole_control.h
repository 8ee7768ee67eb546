// The interfaces a container may ask a control for (drawing it, placing it,
// activating it, its data and its class information), and stand-ins that
// answer E_NOTIMPL for every member: the overlay control is never placed in
// a container's window on this platform, so only the members it implements
// itself (drawing, extent, class information) do anything.
#pragma once

#include <automation/dispatch.h>
#include <gdi/types.h>
#include <ole/persist.h>
#include <user/message.h>

using SIZEL = SIZE;
using LPCRECTL = const RECTL*;

// These types appear here only as pointers, so incomplete declarations are enough. Code that reads
// or fills one of them, such as an override of GetControlInfo or GetData, needs its full
// definition first.
struct DVTARGETDEVICE;
struct DVEXTENTINFO;
struct LOGPALETTE;
struct CONTROLINFO;
struct QACONTAINER;
struct QACONTROL;
struct FORMATETC;
struct STGMEDIUM;
struct CAUUID;
struct IAdviseSink;
struct IDropTarget;
struct IEnumFORMATETC;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IMoniker;
struct IOleContainer;
struct IOleInPlaceUIWindow;
// Defined further down in this header; declared early because IOleObject names it in InitFromData
// and GetClipboardData before that point.
struct IDataObject;

// NetGlyphCtrl's SetExtent and GetExtent take this aspect only and answer DV_E_DVASPECT to others,
// while its GetMiscStatus answers S_OK with a status of 0 for them.
inline constexpr DWORD DVASPECT_CONTENT = 1;
// The value has its top bit set and does not fit a signed 32-bit HRESULT as a positive number,
// hence the cast. The result is negative, which is what SUCCEEDED and FAILED look at.
inline constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

// As in any COM interface, the order of the virtual members is the binary contract: they take the
// slots right after IUnknown's three. Reordering, inserting or removing one here shifts the later
// slots, and callers built against the standard layout would then call the wrong member.
struct IViewObject : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x0000010D, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  // dwContinue is handed back to pfnContinue on each call and is 64 bits wide in both signatures,
  // so a pointer fits through it. A callback that returns FALSE asks for the drawing to stop.
  virtual HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
                       HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL lprcWBounds, BOOL (*pfnContinue)(uint64_t),
                       uint64_t dwContinue) = 0;
  // On success the palette is allocated by the object and freed by the caller through the COM task
  // allocator.
  virtual HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                              LOGPALETTE** ppColorSet) = 0;
  // The number stored in pdwFreeze is the key that Unfreeze takes back, so a caller has to keep it
  // for as long as the view is frozen.
  virtual HRESULT Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) = 0;
  virtual HRESULT Unfreeze(DWORD dwFreeze) = 0;
  // A view has room for one sink and hands out no connection number: a later call replaces the
  // sink, and a null one removes it. IOleObject::Advise differs, since it keeps several apart by
  // number.
  virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) = 0;
  virtual HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) = 0;
};

// Adds its member after the inherited ones, so a pointer to this interface can also serve a caller
// that asked for IViewObject.
struct IViewObject2 : IViewObject {
  COM_DECLARE_INTERFACE_ID(0x00000127, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IViewObject;
  // The size the object would be drawn at, in HIMETRIC.
  virtual HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, SIZEL* lpsizel) = 0;
};

// The most derived of the three view interfaces. Inheritance is single all the way, so one object
// pointer and one table of members can answer for all three ids.
struct IViewObjectEx : IViewObject2 {
  COM_DECLARE_INTERFACE_ID(0x3AF24292, 0x0C96, 0x11CE, 0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8);
  using base_type = IViewObject2;
  virtual HRESULT GetRect(DWORD dwAspect, RECTL* pRect) = 0;
  virtual HRESULT GetViewStatus(DWORD* pdwStatus) = 0;
  // The outcome of the hit test goes to pHitResult; the HRESULT only tells whether the test could
  // be made, so success alone does not mean a hit.
  virtual HRESULT QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc, LONG lCloseHint,
                                DWORD* pHitResult) = 0;
  virtual HRESULT QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc, LONG lCloseHint,
                               DWORD* pHitResult) = 0;
  virtual HRESULT GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                                   DVEXTENTINFO* pExtentInfo, SIZEL* pSizel) = 0;
};

// Both in-place families below derive from this interface without virtual inheritance. A class
// that implements both holds two IOleWindow parts, and a cast to IOleWindow or IUnknown must name
// the branch to go through, or it is ambiguous.
struct IOleWindow : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000114, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  COM_DECLARE_INTERFACE_ID(0x00000113, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleWindow;
  // NetGlyphCtrl::Close calls this before it saves or drops its sites, and ignores the result, so
  // a failure here does not stop the closing.
  virtual HRESULT InPlaceDeactivate() = 0;
  // Gives up only the UI-active state, a narrower step than InPlaceDeactivate.
  // NetGlyphCtrl::DoVerb maps the hide verb to it and returns its result unchanged.
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  COM_DECLARE_INTERFACE_ID(0x1C2056CC, 0x5EF4, 0x101B, 0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29);
  using base_type = IOleInPlaceObject;
  // There are two results: the HRESULT says whether the object handled the message, and plResult
  // carries the value the window procedure returns if it did.
  virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
  virtual HRESULT GetDropTarget(IDropTarget** ppDropTarget) = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  COM_DECLARE_INTERFACE_ID(0x00000117, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleWindow;
  // S_OK means the keystroke was consumed and S_FALSE that the caller should go on handling it, so
  // an override must not return S_OK for keys it ignores.
  virtual HRESULT TranslateAccelerator(MSG* lpmsg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;
};

struct IOleControl : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B288, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT GetControlInfo(CONTROLINFO* pCI) = 0;
  virtual HRESULT OnMnemonic(MSG* pMsg) = 0;
  // NetGlyphCtrl::InDesignMode asks the site for the ambient user mode on each call instead of
  // keeping it, so that property leaves no cached value to refresh here.
  virtual HRESULT OnAmbientPropertyChange(DISPID dispID) = 0;
  // Freezes may nest, so an implementation needs a count and not a flag: after TRUE, TRUE, FALSE
  // the events are still frozen.
  virtual HRESULT FreezeEvents(BOOL bFreeze) = 0;
};

struct IOleClientSite : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000118, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  // NetGlyphCtrl::Close calls this only when the control is dirty, the option allows saving and a
  // site is set. The save notification goes out only if this call succeeds.
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  virtual HRESULT GetContainer(IOleContainer** ppContainer) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL fShow) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};

struct IOleObject : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  // The site set here is what NetGlyphCtrl later saves through and reads ambient properties from.
  // Without one, Close skips the save and InDesignMode returns false.
  virtual HRESULT SetClientSite(IOleClientSite* pClientSite) = 0;
  // The caller receives its own reference and must release it. NetGlyphCtrl answers S_OK with a
  // null pointer when no site is set, so success does not prove there is one.
  virtual HRESULT GetClientSite(IOleClientSite** ppClientSite) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
  virtual HRESULT Close(DWORD dwSaveOption) = 0;
  virtual HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
  virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  virtual HRESULT InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
  virtual HRESULT GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) = 0;
  // Negative verbs are the predefined ones. In NetGlyphCtrl an unknown verb 7 runs the primary
  // verb and, if that succeeds, returns OLEOBJ_S_INVALIDVERB, while an unknown -20 does nothing
  // and returns E_NOTIMPL.
  virtual HRESULT DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                         LPCRECT lprcPosRect) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* pClsid) = 0;
  virtual HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
  // The object's size in HIMETRIC.
  virtual HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  virtual HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  // The number stored in pdwConnection is the only way to end the connection later, through
  // Unadvise.
  virtual HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT Unadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
  virtual HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) = 0;
  virtual HRESULT SetColorScheme(LOGPALETTE* pLogpal) = 0;
};

struct ISpecifyPropertyPages : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  virtual HRESULT GetPages(CAUUID* pPages) = 0;
};

// Bundles into one exchange what a container otherwise does in separate calls, such as setting the
// site and connecting sinks. A failure tells the container to make those calls one by one.
struct IQuickActivate : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xCF51ED10, 0x62FE, 0x11CF, 0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36);
  using base_type = IUnknown;
  virtual HRESULT QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) = 0;
  virtual HRESULT SetContentExtent(SIZEL* pSizel) = 0;
  virtual HRESULT GetContentExtent(SIZEL* pSizel) = 0;
};

struct IDataObject : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  // Here the object provides the medium and the caller releases it; in GetDataHere the caller
  // brings a medium that the object only fills.
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  // With fRelease TRUE a successful call passes ownership of the medium to the object; after a
  // failure it remains the caller's.
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};

struct IProvideClassInfo : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xB196B283, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
  using base_type = IUnknown;
  // The type information comes with a reference that the caller must release.
  virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;
};

struct IProvideClassInfo2 : IProvideClassInfo {
  COM_DECLARE_INTERFACE_ID(0xA6BC3AC0, 0xDBAA, 0x11CE, 0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);
  using base_type = IProvideClassInfo;
  // GUIDKIND_DEFAULT_SOURCE_DISP_IID: the object's default event interface.
  virtual HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;
};

namespace net_glyph {

// The stand-ins: each answers E_NOTIMPL for every member of its interface
// (out pointers set to null first); a control overrides what it does.
// IPersistStorage leaves GetClassID and IsDirty to the control, which shares
// them with its other persistence interfaces.

template <class T>
HRESULT NotImplemented(T** out) {
  // A null out pointer is tolerated. Clearing the target matters because a caller that overlooks
  // the error then finds null instead of an uninitialised pointer it might use or release.
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

class ViewObjectStub : public IViewObjectEx {
 public:
  using interface_type = IViewObjectEx;
  HRESULT Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECTL, LPCRECTL, BOOL (*)(uint64_t),
               uint64_t) override {
    return E_NOTIMPL;
  }
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) override {
    return NotImplemented(set);
  }
  // Outputs that are not pointers, such as this key and the sizes and statuses below, are left as
  // the caller had them. They mean nothing unless the call succeeded.
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  // Only the sink is cleared; the aspects and flags stay untouched.
  HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink** sink) override { return NotImplemented(sink); }
  HRESULT GetExtent(DWORD, LONG, DVTARGETDEVICE*, SIZEL*) override { return E_NOTIMPL; }
  HRESULT GetRect(DWORD, RECTL*) override { return E_NOTIMPL; }
  HRESULT GetViewStatus(DWORD*) override { return E_NOTIMPL; }
  HRESULT QueryHitPoint(DWORD, LPCRECT, POINT, LONG, DWORD*) override { return E_NOTIMPL; }
  HRESULT QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, SIZEL*) override { return E_NOTIMPL; }
};

// A control that also derives from InPlaceActiveObjectStub inherits GetWindow and
// ContextSensitiveHelp twice. One override of each in the control replaces both copies.
class InPlaceObjectStub : public IOleInPlaceObjectWindowless {
 public:
  using interface_type = IOleInPlaceObjectWindowless;
  HRESULT GetWindow(HWND* window) override {
    // Cleared by hand because NotImplemented takes a pointer to a pointer, which HWND need not be.
    if (window) *window = 0;
    return E_NOTIMPL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override { return E_NOTIMPL; }
  HRESULT UIDeactivate() override { return E_NOTIMPL; }
  HRESULT SetObjectRects(LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return E_NOTIMPL; }
  HRESULT GetDropTarget(IDropTarget** target) override { return NotImplemented(target); }
};

// Repeats the two IOleWindow members because it reaches IOleWindow by its own branch and shares
// nothing with InPlaceObjectStub.
class InPlaceActiveObjectStub : public IOleInPlaceActiveObject {
 public:
  using interface_type = IOleInPlaceActiveObject;
  HRESULT GetWindow(HWND* window) override {
    if (window) *window = 0;
    return E_NOTIMPL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
  HRESULT OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnableModeless(BOOL) override { return E_NOTIMPL; }
};

class OleControlStub : public IOleControl {
 public:
  using interface_type = IOleControl;
  HRESULT GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  HRESULT OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT OnAmbientPropertyChange(DISPID) override { return E_NOTIMPL; }
  HRESULT FreezeEvents(BOOL) override { return E_NOTIMPL; }
};

// NetGlyphCtrl defines every one of these members itself, so changing an answer here does not
// change what that control does.
class OleObjectStub : public IOleObject {
 public:
  using interface_type = IOleObject;
  HRESULT SetClientSite(IOleClientSite*) override { return E_NOTIMPL; }
  HRESULT GetClientSite(IOleClientSite** site) override { return NotImplemented(site); }
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT Close(DWORD) override { return E_NOTIMPL; }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override { return NotImplemented(moniker); }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject** data) override { return NotImplemented(data); }
  HRESULT DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND, LPCRECT) override { return E_NOTIMPL; }
  HRESULT EnumVerbs(IEnumOLEVERB** verbs) override { return NotImplemented(verbs); }
  HRESULT Update() override { return E_NOTIMPL; }
  HRESULT IsUpToDate() override { return E_NOTIMPL; }
  HRESULT GetUserClassID(CLSID*) override { return E_NOTIMPL; }
  // LPOLESTR is itself a pointer, so the template parameter becomes the character type and the
  // same helper clears the string.
  HRESULT GetUserType(DWORD, LPOLESTR* type) override { return NotImplemented(type); }
  HRESULT SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA** advises) override { return NotImplemented(advises); }
  HRESULT GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
};

// Stays abstract even once IUnknown is supplied, until the control adds the two members left out.
// It keeps no storage pointer, so HandsOffStorage and SaveCompleted have nothing to release or
// take back.
class PersistStorageStub : public IPersistStorage {
 public:
  using interface_type = IPersistStorage;
  HRESULT InitNew(IStorage*) override { return E_NOTIMPL; }
  HRESULT Load(IStorage*) override { return E_NOTIMPL; }
  HRESULT Save(IStorage*, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveCompleted(IStorage*) override { return E_NOTIMPL; }
  HRESULT HandsOffStorage() override { return E_NOTIMPL; }
};

// The counted array is not touched, so after this failure a caller must neither read its count nor
// free its elements.
class PropertyPagesStub : public ISpecifyPropertyPages {
 public:
  using interface_type = ISpecifyPropertyPages;
  HRESULT GetPages(CAUUID*) override { return E_NOTIMPL; }
};

class QuickActivateStub : public IQuickActivate {
 public:
  using interface_type = IQuickActivate;
  HRESULT QuickActivate(QACONTAINER*, QACONTROL*) override { return E_NOTIMPL; }
  HRESULT SetContentExtent(SIZEL*) override { return E_NOTIMPL; }
  HRESULT GetContentExtent(SIZEL*) override { return E_NOTIMPL; }
};

// The mediums and formats passed in are left alone. After a failed GetData the caller has no
// medium to release, and after a failed SetData it still owns the one it passed.
class DataObjectStub : public IDataObject {
 public:
  using interface_type = IDataObject;
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override { return NotImplemented(formats); }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA** advises) override { return NotImplemented(advises); }
};

}  // namespace net_glyph
