// The parts of the application a print job asks for, as fakes: the print
// profile, the user profile's scale bar switch, the rights notice, the
// controller's window, and a main map whose print access object paints its
// area grey and records what it was asked.
#pragma once

#include <automation/bstr.h>
#include <com/object.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <interfaces/command_hub.h>
#include <interfaces/map_engine.h>
#include <zn_fakes/interface_stubs.h>

#include <map>
#include <string>
#include <vector>

namespace tarkel_print_test {

// Keeps the properties in maps that a test can fill before the job and read after it, so both what
// the job loads and what it saves can be checked.
class PrnProfile : public com::Object<zn_fakes::IZORPrnProfileStub> {
 public:
  // The keys are the interface's property names as spelled there, so the right margin is found
  // under "MerginRight".
  std::map<std::string, LONG> margins;
  std::map<std::string, std::u16string> texts;

// The name is pasted into the two methods and also turned into the map key. A margin never stored
// reads as 0 with S_OK, like a new profile, which is why the page setup then shows 25 mm. The
// count test keeps a mere read from adding an entry.
#define ZN_MARGIN(name)                                \
  HRESULT get_##name(LONG* pVal) override {            \
    *pVal = margins.count(#name) ? margins[#name] : 0; \
    return S_OK;                                       \
  }                                                    \
  HRESULT put_##name(LONG value) override {            \
    margins[#name] = value;                            \
    return S_OK;                                       \
  }
// A text never stored reads as empty. The setter keeps its own copy, because the BSTR belongs to
// the caller and may be freed after the call.
#define ZN_TEXT(name)                                                                             \
  HRESULT get_##name(BSTR* pVal) override { return automation::CopyTextOut(texts[#name], pVal); } \
  HRESULT put_##name(BSTR value) override {                                                       \
    texts[#name] = automation::BstrView(value);                                                   \
    return S_OK;                                                                                  \
  }
  ZN_MARGIN(MarginLeft)
  ZN_MARGIN(MerginRight)
  ZN_MARGIN(MarginTop)
  ZN_MARGIN(MarginBottom)
  ZN_TEXT(HeaderLeft)
  ZN_TEXT(HeaderCenter)
  ZN_TEXT(HeaderRight)
  ZN_TEXT(FooterLeft)
  ZN_TEXT(FooterCenter)
  ZN_TEXT(FooterRight)
#undef ZN_MARGIN
#undef ZN_TEXT
};

class UserProfile : public com::Object<zn_fakes::IZORUserProfileStub> {
 public:
  HRESULT get_LGage(VARIANT_BOOL* pVal) override {
    *pVal = scale_bar;
    return S_OK;
  }
  // On by default; the main map test relies on this when it looks for the bar's label and line on
  // the page.
  VARIANT_BOOL scale_bar = VARIANT_TRUE;
};

class ProductInfo : public com::Object<automation::DualImpl<IZORProductInfo>> {
 public:
  HRESULT get_AppName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Copyright(BSTR* pVal) override { return automation::CopyTextOut(u"(C) Velmora Maps", pVal); }
  HRESULT get_LargeIcon(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_SmallIcon(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Version(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Build(BSTR*) override { return E_NOTIMPL; }
};

class Controller : public com::Object<automation::DualImpl<IWindowHandle>> {
 public:
  // Succeeds with handle 0, so the caller gets a valid answer but no window.
  HRESULT GetWindowHandle(LONG* phWnd) override {
    *phWnd = 0;
    return S_OK;
  }
};

// Records the calls in order together with their arguments, so a test can check that the area was
// prefetched before it was drawn, and where.
class PrintAccess : public com::Object<IVectorAreaDraw> {
 public:
  HRESULT PrefetchArea(LONG, LONG, LONG, LONG, LONG, RECT* prcView, LONG lReserved, IVectorAreaDrawCallback* callback,
                       LONG* plResult) override {
    calls.push_back("PrefetchArea");
    prefetched = *prcView;
    reserved = lReserved;
    // Progress is reported from inside the call and the work is finished on return, so nothing has
    // to be waited for. The callback may be null.
    if (callback) callback->OnProgress(1, 1);
    *plResult = 0;
    return S_OK;
  }
  HRESULT DrawArea(LONG hDC, LONG west, LONG south, LONG east, LONG north, LONG scale, RECT* prcView) override {
    calls.push_back("DrawArea");
    drawn = *prcView;
    // West, south, east, north, scale: the tests compare the whole list in this order.
    corners = {west, south, east, north, scale};
    // The rectangle is in device coordinates: the map sets its own origin
    // and leaves it so; the page must set its origin again.
    SetViewportOrgEx(static_cast<HDC>(hDC), 0, 0, nullptr);
    // Level 128 lies between the 96 and 160 that the page test accepts for the map's inside, and
    // is told apart from both the dark frame and the white paper.
    const gdi::ScopedObject grey(CreateSolidBrush(0x808080));
    FillRect(static_cast<HDC>(hDC), prcView, static_cast<HBRUSH>(grey.get()));
    return S_OK;
  }
  std::vector<std::string> calls;
  RECT prefetched{}, drawn{};
  LONG reserved = 0;
  std::vector<LONG> corners;
};

// A view of 640 x 320 pixels around Tokyo Station at 1:25,000, one pixel
// per 100 position units.
class MainMap : public com::Object<zn_fakes::ITarkelMapWindowStub> {
 public:
  // 64000 by 32000 units at 100 units a pixel give the 640 x 320 view, so the printed map must be
  // twice as wide as high.
  static constexpr LONG kWest = 35946000, kSouth = 9123000, kEast = kWest + 64000, kNorth = kSouth + 32000;

  // The centre is the west edge plus half the width; the latitude below does the same from the
  // south edge.
  HRESULT get_Longitude(LONG* pVal) override { return Out(kWest + 32000, pVal); }
  HRESULT get_Latitude(LONG* pVal) override { return Out(kSouth + 16000, pVal); }
  HRESULT get_RealScale(LONG* pVal) override { return Out(25000, pVal); }
  HRESULT GetMapRange(LONG* w, LONG* s, LONG* e, LONG* n) override {
    // Fails without touching the outputs, which lets a test print a page that has texts but no
    // map.
    if (!has_view) return E_FAIL;
    *w = kWest, *s = kSouth, *e = kEast, *n = kNorth;
    return S_OK;
  }
  HRESULT GetViewPoint(LONG longitude, LONG latitude, LONG, VARIANT* x, VARIANT* y) override {
    x->vt = VT_I4;
    // Pixels count from the upper-left corner, so x grows eastwards from the west edge and y grows
    // southwards from the north edge. The view's centre comes out as 320, 160.
    x->lVal = (longitude - kWest) / 100;
    y->vt = VT_I4;
    y->lVal = (kNorth - latitude) / 100;
    return S_OK;
  }
  HRESULT get_Print(IUnknown** out) override { return access.CopyTo(out); }
  HRESULT GetLandName(BSTR* out) override {
    // Counted because the real map may wait for the name: a job should ask once however many texts
    // hold %l, and not at all when none does.
    ++land_name_asked;
    return automation::CopyTextOut(u"東京都千代田区", out);
  }

  // Held by the map, so a test can read the recorded calls after the job has ended.
  com::ComPtr<PrintAccess> access = com::Make<PrintAccess>();
  bool has_view = true;
  int land_name_asked = 0;

 private:
  static HRESULT Out(LONG value, LONG* out) {
    *out = value;
    return S_OK;
  }
};

}  // namespace tarkel_print_test
