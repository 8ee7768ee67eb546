// A small container for the control's standard interfaces: a client site
// that hosts windowless objects (or refuses to, or is a plain site), its
// frame, an ambient dispatch that answers the user mode, and an advise sink
// that counts what it is told. Site and frame record the calls the control
// makes, in order, in one shared log.
#pragma once

#include <automation/variant.h>
#include <com/object.h>
#include <ole/control.h>

#include <string>
#include <vector>

namespace net_glyph_test {

using CallLog = std::vector<std::string>;

// Notes in the log only what the tests look at, the border space and the active object; its other
// calls just answer. The log isn't owned and has to outlive the frame.
class FakeFrame : public com::Object<IOleInPlaceFrame> {
 public:
  explicit FakeFrame(CallLog* log) : log_(log) {}
  HRESULT GetWindow(HWND* window) override {
    *window = 0;
    // The frame has no window, so the handle is 0 and the call fails. Code that needs a parent
    // window has to get it from the site.
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT GetBorder(RECT*) override { return E_NOTIMPL; }
  HRESULT RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT SetBorderSpace(LPCBORDERWIDTHS) override { return Log("Frame.SetBorderSpace"); }
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
    // Setting and clearing the active object give different entries, so a test can tell activation
    // from deactivation.
    return Log(object ? "Frame.SetActiveObject(control)" : "Frame.SetActiveObject(none)");
  }
  HRESULT InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
  HRESULT SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
  HRESULT RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT SetStatusText(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says that the keystroke wasn't used, so the control goes on handling it itself.
  HRESULT TranslateAccelerator(MSG*, WORD) override { return S_FALSE; }

 private:
  HRESULT Log(const char* call) {
    log_->push_back(call);
    return S_OK;
  }
  CallLog* log_;
};

// One object plays client site, in-place site and ambient dispatch, so everything the control asks
// of its container ends in the same log. The flags are read at the time of a call; set them before
// the step they are meant to affect.
class FakeSite : public com::Object<IOleClientSite, IOleInPlaceSiteWindowless, IDispatch> {
 public:
  FakeSite() = default;

  // What the site is: one that hosts windowless objects, and whether it lets
  // this one activate without a window; the container's user mode.
  bool hosts_windowless = true;
  // Separate from hosts_windowless: a site may offer the windowless interface and still say no in
  // CanWindowlessActivate, and the control has to cope with both.
  bool lets_windowless = true;
  bool user_mode = true;
  // 100 pixels wide and 50 high, and away from the origin, so mixing up a size with a right or
  // bottom edge shows.
  static constexpr RECT kPosition{10, 20, 110, 70};

  // Declared before `frame_`, which is given its address, so it exists when the frame is made. A
  // frame someone still holds mustn't be called once the site is gone.
  CallLog log;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Hides just the windowless interface; other ids are answered by the base. A control may keep
    // the pointer it once got, so the flag must be set before the site is handed over.
    if (!hosts_windowless && riid == IOleInPlaceSiteWindowless::iid) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, ppv);
  }

  // IOleClientSite
  HRESULT SaveObject() override { return Log("SaveObject"); }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // This site belongs to no larger container, so a control can't reach neighbouring objects
  // through it.
  HRESULT GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT ShowObject() override { return Log("ShowObject"); }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSiteWindowless and its bases
  HRESULT GetWindow(HWND* window) override {
    *window = 1;
    // The handle 1 only has to differ from 0; there is no window behind it.
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return Log("OnInPlaceActivate"); }
  HRESULT OnUIActivate() override { return Log("OnUIActivate"); }
  // Hands out the frame with a reference of its own, which the caller must release. There is no
  // document window apart from the frame, hence the null. Position and clip are equal, so nothing
  // of the control is cut off, and the frame info is left as it was.
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                           OLEINPLACEFRAMEINFO*) override {
    *frame = frame_.Get();
    (*frame)->AddRef();
    *document = nullptr;
    *position = *clip = kPosition;
    return S_OK;
  }
  HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT OnUIDeactivate(BOOL) override { return Log("OnUIDeactivate"); }
  HRESULT OnInPlaceDeactivate() override { return Log("OnInPlaceDeactivate"); }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }
  HRESULT OnInPlaceActivateEx(BOOL*, DWORD flags) override {
    // The entry shows whether the control asked to be activated without a window. The flags must
    // equal ACTIVATE_WINDOWLESS exactly; a further bit gives the plain entry.
    return Log(flags == ACTIVATE_WINDOWLESS ? "OnInPlaceActivateEx(windowless)" : "OnInPlaceActivateEx");
  }
  HRESULT OnInPlaceDeactivateEx(BOOL) override { return Log("OnInPlaceDeactivateEx"); }
  HRESULT RequestUIActivate() override { return S_OK; }
  // S_FALSE counts as success for SUCCEEDED, so the refusal shows only when the result is compared
  // with S_OK.
  HRESULT CanWindowlessActivate() override { return lets_windowless ? S_OK : S_FALSE; }
  HRESULT GetCapture() override { return S_FALSE; }
  HRESULT SetCapture(BOOL) override { return S_OK; }
  HRESULT GetFocus() override { return S_FALSE; }
  // Taking and giving up the focus give the same entry, as the argument isn't noted.
  HRESULT SetFocus(BOOL) override { return Log("SetFocus"); }
  HRESULT GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
  HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }
  // Notes that a redraw was asked for, but not for which rectangle.
  HRESULT InvalidateRect(LPCRECT, BOOL) override { return Log("InvalidateRect"); }
  HRESULT InvalidateRgn(HRGN, BOOL) override { return E_NOTIMPL; }
  HRESULT ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  HRESULT AdjustRect(RECT*) override { return E_NOTIMPL; }
  HRESULT OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }

  // The ambient properties: only the user mode.
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names aren't resolved; the user mode is reached only by its DISPID.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // Answers a plain property get and nothing else. The flags are compared whole, so a get
    // combined with a method call is refused too, as is a caller that passes no result.
    if (id != DISPID_AMBIENT_USERMODE || flags != DISPATCH_PROPERTYGET || !result) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_BOOL;
    result->boolVal = user_mode ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  HRESULT Log(const char* call) {
    log.push_back(call);
    return S_OK;
  }
  // Lives as long as the site, and GetWindowContext hands out this same frame on repeated calls.
  com::ComPtr<FakeFrame> frame_ = com::Make<FakeFrame>(&log);
};

// Counts each notification; a log, when given, also records saves and
// closes in order with the site's calls.
class CountingAdviseSink : public com::Object<IAdviseSinkEx> {
 public:
  // Without a log the sink only counts. Given the site's log, it adds its entries there, which
  // lets a test check, for example, that OnSave comes after SaveObject. The log must outlive the
  // sink.
  explicit CountingAdviseSink(CallLog* log = nullptr) : log_(log) {}
  int data_changes = 0;
  int view_changes = 0;
  int saves = 0;
  int closes = 0;
  // Holds the aspect of the latest view change only; an earlier one is overwritten.
  DWORD last_view_aspect = 0;

  void OnDataChange(FORMATETC*, STGMEDIUM*) override { ++data_changes; }
  void OnViewChange(DWORD aspect, LONG) override {
    ++view_changes;
    last_view_aspect = aspect;
  }
  void OnRename(IMoniker*) override {}
  void OnSave() override {
    ++saves;
    // Only saves and closes go into the log. Data and view changes are just counted, so they don't
    // disturb a comparison of the call order.
    if (log_) log_->push_back("OnSave");
  }
  void OnClose() override {
    ++closes;
    if (log_) log_->push_back("OnClose");
  }
  void OnViewStatusChange(DWORD) override {}

 private:
  CallLog* log_;
};

}  // namespace net_glyph_test
