// The overlay control in a small fake container, as a windowless full control
// behaves: data and view changes after property puts, verbs and in-place
// activation through a windowless site, closing, QuickActivate, frozen
// events, and the members a control without data formats, windows or
// property pages answers.
#include "fake_container.h"
#include "fake_web_map.h"
#include "net_glyph_ctrl.h"

#include <com/taskmem.h>
#include <gdi/scoped.h>
#include <ole/property_notify.h>
#include <zn_testing/recording_sink.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using net_glyph::NetGlyphCtrl;
using net_glyph_test::CallLog;
using net_glyph_test::CountingAdviseSink;
using net_glyph_test::FakeSite;
using net_glyph_test::FakeWebMap;

// Make's own pointer goes away at the end of this expression, so the returned IOleObject reference
// is what keeps the control alive for the test.
com::ComPtr<IOleObject> NewControl() { return com::QueryTo<IOleObject>(com::Make<NetGlyphCtrl>()->GetUnknown()); }

template <class I>
com::ComPtr<I> As(const com::ComPtr<IOleObject>& control) {
  return com::QueryTo<I>(control.Get());
}

// Advises `sink` on the control's data changes; the cookie.
DWORD AdviseData(const com::ComPtr<IOleObject>& control, IAdviseSink* sink, DWORD advf = 0) {
  FORMATETC format{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
  DWORD cookie = 0;
  EXPECT_EQ(As<IDataObject>(control)->DAdvise(&format, advf, sink, &cookie), S_OK);
  return cookie;
}

// Refuses edits: S_FALSE from OnRequestEdit tells the control to leave the property as it is,
// which the put then reports as S_FALSE to its own caller.
class VetoingSink : public com::Object<IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID) override { return S_OK; }
  HRESULT OnRequestEdit(DISPID) override { return S_FALSE; }
};

TEST(NetGlyphStandardControl, EveryAcceptedPutSendsOneDataChangeAndRefusedPutsNone) {
  struct Case {
    const char* put;
    std::function<HRESULT(INetGlyphCtrl*)> call;
    HRESULT result;
    int data_changes;
  };
  // Visible is the accepted put for which the table expects no data change, and a null font by
  // reference is accepted and counted like a real one. Refusals differ: FillStyle 8 gives
  // E_INVALIDARG, while nScale 1000, nLabelPoint 5, nWidth -1 and LabelBkStyle 2 give S_FALSE.
  const Case cases[] = {
      {"nScale 12500", [](INetGlyphCtrl* c) { return c->put_nScale(12500); }, S_OK, 1},
      {"nScale 1000", [](INetGlyphCtrl* c) { return c->put_nScale(1000); }, S_FALSE, 0},
      {"LabelColor", [](INetGlyphCtrl* c) { return c->put_LabelColor(0x123456); }, S_OK, 1},
      {"nLabelPoint 4", [](INetGlyphCtrl* c) { return c->put_nLabelPoint(4); }, S_OK, 1},
      {"nLabelPoint 5", [](INetGlyphCtrl* c) { return c->put_nLabelPoint(5); }, S_FALSE, 0},
      {"nWidth 0", [](INetGlyphCtrl* c) { return c->put_nWidth(0); }, S_OK, 1},
      {"nWidth -1", [](INetGlyphCtrl* c) { return c->put_nWidth(-1); }, S_FALSE, 0},
      {"LineColor", [](INetGlyphCtrl* c) { return c->put_LineColor(0xFF); }, S_OK, 1},
      {"LabelBkColor", [](INetGlyphCtrl* c) { return c->put_LabelBkColor(0xFF); }, S_OK, 1},
      {"Visible", [](INetGlyphCtrl* c) { return c->put_Visible(VARIANT_FALSE); }, S_OK, 0},
      {"FillStyle 3", [](INetGlyphCtrl* c) { return c->put_FillStyle(3); }, S_OK, 1},
      {"FillStyle 8", [](INetGlyphCtrl* c) { return c->put_FillStyle(8); }, E_INVALIDARG, 0},
      {"FillColor", [](INetGlyphCtrl* c) { return c->put_FillColor(0xFF); }, S_OK, 1},
      {"DrawStyle 2", [](INetGlyphCtrl* c) { return c->put_DrawStyle(2); }, S_OK, 1},
      {"XOffset", [](INetGlyphCtrl* c) { return c->put_XOffset(-3); }, S_OK, 1},
      {"YOffset", [](INetGlyphCtrl* c) { return c->put_YOffset(7); }, S_OK, 1},
      {"LabelBkStyle 0", [](INetGlyphCtrl* c) { return c->put_LabelBkStyle(0); }, S_OK, 1},
      {"LabelBkStyle 2", [](INetGlyphCtrl* c) { return c->put_LabelBkStyle(2); }, S_FALSE, 0},
      {"Font", [](INetGlyphCtrl* c) { return c->put_Font(net_glyph::NewLabelFont().Get()); }, S_OK, 1},
      {"Font by reference", [](INetGlyphCtrl* c) { return c->putref_Font(nullptr); }, S_OK, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.put);
    const com::ComPtr<IOleObject> control = NewControl();
    const com::ComPtr<CountingAdviseSink> sink = com::Make<CountingAdviseSink>();
    const DWORD cookie = AdviseData(control, sink.Get(), ADVF_NODATA);
    EXPECT_EQ(test.call(As<INetGlyphCtrl>(control).Get()), test.result);
    EXPECT_EQ(sink->data_changes, test.data_changes);
    EXPECT_EQ(As<IDataObject>(control)->DUnadvise(cookie), S_OK);
    // The same put runs again with the sink disconnected. For nScale 12500 it must again return
    // S_OK, so a repeated value is not refused, while data_changes stays at 1.
    EXPECT_EQ(test.call(As<INetGlyphCtrl>(control).Get()), test.result);
    EXPECT_EQ(sink->data_changes, test.data_changes);
  }
}

TEST(NetGlyphStandardControl, AVetoedStockPutTellsNoSinkAndAnAcceptedOneRedrawsTheView) {
  const com::ComPtr<IOleObject> control = NewControl();
  const com::ComPtr<CountingAdviseSink> sink = com::Make<CountingAdviseSink>();
  AdviseData(control, sink.Get());
  As<IViewObject>(control)->SetAdvise(DVASPECT_CONTENT, 0, sink.Get());

  const com::ComPtr<VetoingSink> veto = com::Make<VetoingSink>();
  const com::ComPtr<IConnectionPoint> point = [&] {
    com::ComPtr<IConnectionPoint> p;
    As<IConnectionPointContainer>(control)->FindConnectionPoint(IPropertyNotifySink::iid, p.ReleaseAndGetAddressOf());
    return p;
  }();
  DWORD veto_cookie = 0;
  point->Advise(veto.Get(), &veto_cookie);
  EXPECT_EQ(As<INetGlyphCtrl>(control)->put_FillColor(0xFF), S_FALSE);
  EXPECT_EQ(sink->data_changes + sink->view_changes, 0);

  // With the veto gone the very same value goes through, which shows that the S_FALSE came from
  // the sink's answer and not from the colour.
  point->Unadvise(veto_cookie);
  EXPECT_EQ(As<INetGlyphCtrl>(control)->put_FillColor(0xFF), S_OK);
  EXPECT_EQ(sink->data_changes, 1);
  EXPECT_EQ(sink->view_changes, 1);
  EXPECT_EQ(sink->last_view_aspect, DVASPECT_CONTENT);

  // A property that is not a stock one changes the data, not the picture.
  EXPECT_EQ(As<INetGlyphCtrl>(control)->put_LineColor(0xFF), S_OK);
  EXPECT_EQ(sink->data_changes, 2);
  EXPECT_EQ(sink->view_changes, 1);

  IAdviseSink* held = nullptr;
  DWORD aspects = 0;
  EXPECT_EQ(As<IViewObject>(control)->GetAdvise(&aspects, nullptr, &held), S_OK);
  EXPECT_EQ(held, static_cast<IAdviseSink*>(sink.Get()));
  EXPECT_EQ(aspects, DVASPECT_CONTENT);
  // GetAdvise hands out a counted reference in a raw pointer, so the test has to give it back
  // itself.
  held->Release();
}

TEST(NetGlyphStandardControl, ANewSizeIsSavedAndSentToTheDataAndViewSinks) {
  const com::ComPtr<IOleObject> control = NewControl();
  const com::ComPtr<CountingAdviseSink> sink = com::Make<CountingAdviseSink>();
  AdviseData(control, sink.Get());
  As<IViewObject>(control)->SetAdvise(DVASPECT_CONTENT, 0, sink.Get());
  SIZEL size{};
  // The starting size is read from the control, so the SetExtent that follows passes the size it
  // already has; that must neither mark it dirty nor notify the sink.
  ASSERT_EQ(As<IQuickActivate>(control)->GetContentExtent(&size), S_OK);
  EXPECT_EQ(As<IOleObject>(control)->SetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(As<IPersistStreamInit>(control)->IsDirty(), S_FALSE);
  EXPECT_EQ(sink->data_changes + sink->view_changes, 0);

  SIZEL bigger{size.cx * 2, size.cy};
  // The size goes in through IQuickActivate and is read back through IOleObject, so the two
  // interfaces have to work on the same stored extent. One call may send only one notice of each
  // kind.
  EXPECT_EQ(As<IQuickActivate>(control)->SetContentExtent(&bigger), S_OK);
  EXPECT_EQ(As<IPersistStreamInit>(control)->IsDirty(), S_OK);
  EXPECT_EQ(sink->data_changes, 1);
  EXPECT_EQ(sink->view_changes, 1);
  EXPECT_EQ(As<IOleObject>(control)->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size.cx, bigger.cx);

  // The natural size stays the size of a new control.
  DVEXTENTINFO info{sizeof(DVEXTENTINFO), DVEXTENT_CONTENT, {}};
  SIZEL natural{};
  EXPECT_EQ(As<IViewObjectEx>(control)->GetNaturalExtent(DVASPECT_CONTENT, -1, nullptr, 0, &info, &natural), S_OK);
  // `size` was overwritten with the enlarged extent by GetExtent above, so the first width is
  // recovered from `bigger`, whose cx was made twice that width.
  EXPECT_EQ(natural.cx, bigger.cx / 2);
  info.dwExtentMode = 1;
  EXPECT_EQ(As<IViewObjectEx>(control)->GetNaturalExtent(DVASPECT_CONTENT, -1, nullptr, 0, &info, &natural), E_FAIL);
}

// The site writes down the calls it gets, and comparing the whole list checks their order as well
// as the absence of others. A verb that should do nothing to the site therefore expects an empty
// log besides its result code.
TEST(NetGlyphStandardControl, VerbsActivateThroughAWindowlessSite) {
  struct Case {
    const char* name;
    LONG verb;
    HRESULT result;
    CallLog log;
  };
  // Shared by the verbs that activate in place without taking the UI. Verb 7 expects it too,
  // together with OLEOBJ_S_INVALIDVERB, which is a success code: the caller learns that the verb
  // was unknown, yet the control is active.
  const CallLog activated = {"OnInPlaceActivateEx(windowless)", "ShowObject"};
  const Case cases[] = {
      {"primary", OLEIVERB_PRIMARY, S_OK, activated},
      {"show", OLEIVERB_SHOW, S_OK, activated},
      {"in place", OLEIVERB_INPLACEACTIVATE, S_OK, activated},
      {"UI",
       OLEIVERB_UIACTIVATE,
       S_OK,
       {"OnInPlaceActivateEx(windowless)", "OnUIActivate", "SetFocus", "Frame.SetActiveObject(control)",
        "Frame.SetBorderSpace", "ShowObject"}},
      {"an unknown positive verb runs the primary one", 7, OLEOBJ_S_INVALIDVERB, activated},
      {"hide while inactive", OLEIVERB_HIDE, S_OK, {}},
      {"open", OLEIVERB_OPEN, S_OK, {}},
      {"properties", OLEIVERB_PROPERTIES, E_NOTIMPL, {}},
      {"an unknown negative verb", -9, E_NOTIMPL, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const com::ComPtr<IOleObject> control = NewControl();
    const com::ComPtr<FakeSite> site = com::Make<FakeSite>();
    ASSERT_EQ(control->SetClientSite(site.Get()), S_OK);
    EXPECT_EQ(control->DoVerb(test.verb, nullptr, site.Get(), 0, 0, nullptr), test.result);
    EXPECT_EQ(site->log, test.log);
    // Close comes after the log comparison, so that the calls it makes while deactivating stay out
    // of the list being checked.
    EXPECT_EQ(control->Close(OLECLOSE_NOSAVE), S_OK);
  }
}

// Walks one control down through its states: UI active, then in-place active only, then inactive.
// The log is cleared before each step, so each comparison shows the calls of that step alone.
TEST(NetGlyphStandardControl, UIActivationEndsWithHideAndInPlaceActivationWithClose) {
  const com::ComPtr<IOleObject> control = NewControl();
  const com::ComPtr<FakeSite> site = com::Make<FakeSite>();
  control->SetClientSite(site.Get());
  ASSERT_EQ(control->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site.Get(), 0, 0, nullptr), S_OK);

  // Active in place, the control has its picture redrawn by the site.
  site->log.clear();
  EXPECT_EQ(As<INetGlyphCtrl>(control)->put_DrawStyle(1), S_OK);
  EXPECT_EQ(site->log, CallLog{"InvalidateRect"});

  site->log.clear();
  // Hiding gives up the frame and the UI but not the in-place activation: OnInPlaceDeactivateEx is
  // absent here and comes only with Close below.
  EXPECT_EQ(control->DoVerb(OLEIVERB_HIDE, nullptr, site.Get(), 0, 0, nullptr), S_OK);
  EXPECT_EQ(site->log, (CallLog{"Frame.SetActiveObject(none)", "OnUIDeactivate"}));

  site->log.clear();
  EXPECT_EQ(control->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_EQ(site->log, CallLog{"OnInPlaceDeactivateEx"});
  site->log.clear();
  // Close has already deactivated the control, so a further InPlaceDeactivate must succeed without
  // telling the site a second time.
  EXPECT_EQ(As<IOleInPlaceObject>(control)->InPlaceDeactivate(), S_OK);
  EXPECT_TRUE(site->log.empty());
}

TEST(NetGlyphStandardControl, ActivationNeedsASiteThatLetsTheControlGoWithoutAWindow) {
  struct Case {
    const char* name;
    bool hosts_windowless;
    bool lets_windowless;
    bool user_mode;
    HRESULT result;
  };
  // Each row switches off just one of the site's three answers, so a failure points at that one.
  // The design-mode row expects E_NOTIMPL, the same result that OLEIVERB_PROPERTIES gives in the
  // verb test.
  const Case cases[] = {
      {"a plain in-place site", false, true, true, E_FAIL},
      {"a windowless site that says no", true, false, true, E_FAIL},
      {"design mode: the primary verb shows property pages", true, true, false, E_NOTIMPL},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const com::ComPtr<IOleObject> control = NewControl();
    const com::ComPtr<FakeSite> site = com::Make<FakeSite>();
    site->hosts_windowless = test.hosts_windowless;
    site->lets_windowless = test.lets_windowless;
    site->user_mode = test.user_mode;
    control->SetClientSite(site.Get());
    EXPECT_EQ(control->DoVerb(OLEIVERB_PRIMARY, nullptr, site.Get(), 0, 0, nullptr), test.result);
    EXPECT_TRUE(site->log.empty());
  }
  // Without a client site there is nothing to activate in.
  EXPECT_EQ(NewControl()->DoVerb(OLEIVERB_UIACTIVATE, nullptr, nullptr, 0, 0, nullptr), S_OK);
}

TEST(NetGlyphStandardControl, CloseSavesADirtyControlThroughItsSiteAndTellsTheStateSinks) {
  struct Case {
    DWORD option;
    bool dirty;
    CallLog log;
  };
  // OLECLOSE_PROMPTSAVE expects the same calls as OLECLOSE_SAVEIFDIRTY, and OLECLOSE_NOSAVE skips
  // the save even for a changed control. OnClose is expected in every row, and last, after any
  // save.
  const Case cases[] = {
      {OLECLOSE_SAVEIFDIRTY, true, {"SaveObject", "OnSave", "OnClose"}},
      {OLECLOSE_PROMPTSAVE, true, {"SaveObject", "OnSave", "OnClose"}},
      {OLECLOSE_SAVEIFDIRTY, false, {"OnClose"}},
      {OLECLOSE_NOSAVE, true, {"OnClose"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.option);
    const com::ComPtr<IOleObject> control = NewControl();
    const com::ComPtr<FakeSite> site = com::Make<FakeSite>();
    // The sink writes into the site's log, so SaveObject on the site and OnSave and OnClose on the
    // sink land in one list, and their order across the two objects can be checked.
    const com::ComPtr<CountingAdviseSink> sink = com::Make<CountingAdviseSink>(&site->log);
    control->SetClientSite(site.Get());
    DWORD cookie = 0;
    ASSERT_EQ(control->Advise(sink.Get(), &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    if (test.dirty) As<INetGlyphCtrl>(control)->put_LineColor(1);
    EXPECT_EQ(control->Close(test.option), S_OK);
    EXPECT_EQ(site->log, test.log);
    EXPECT_EQ(control->Unadvise(cookie), S_OK);
    EXPECT_EQ(control->Unadvise(cookie), OLE_E_NOCONNECTION);
  }
}

TEST(NetGlyphStandardControl, QuickActivateTakesTheContainersSinksAndAnswersTheStatus) {
  const com::ComPtr<IOleObject> control = NewControl();
  const com::ComPtr<FakeSite> site = com::Make<FakeSite>();
  const com::ComPtr<CountingAdviseSink> view = com::Make<CountingAdviseSink>();
  const com::ComPtr<zn_testing::RecordingSink> events = com::Make<zn_testing::RecordingSink>(DIID__INetGlyphCtrlEvents);
  // Zeroing leaves pPropertyNotifySink null, which is why dwPropNotifyCookie is expected to be 0
  // further down while the event sink gets a real cookie.
  QACONTAINER container{};
  container.cbSize = sizeof(container);
  container.pClientSite = site.Get();
  container.pAdviseSink = view.Get();
  container.pUnkEventSink = events->GetUnknown();
  QACONTROL answer{};
  answer.cbSize = sizeof(answer);
  ASSERT_EQ(As<IQuickActivate>(control)->QuickActivate(&container, &answer), S_OK);
  EXPECT_EQ(answer.dwMiscStatus, 131473u);
  EXPECT_EQ(answer.dwViewStatus, VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND);
  EXPECT_NE(answer.dwEventCookie, 0u);
  EXPECT_EQ(answer.dwPropNotifyCookie, 0u);

  IOleClientSite* held = nullptr;
  EXPECT_EQ(control->GetClientSite(&held), S_OK);
  EXPECT_EQ(held, static_cast<IOleClientSite*>(site.Get()));
  held->Release();
  EXPECT_EQ(As<INetGlyphCtrl>(control)->put_FillStyle(2), S_OK);
  // The container's pAdviseSink acts as if it had been passed to SetAdvise, so a stock property
  // put reaches it as a view change.
  EXPECT_EQ(view->view_changes, 1);

  QACONTROL small{};
  // cbSize is what the caller claims, and it alone is 4 short here; the structure itself has its
  // full size. The control must go by the claim and refuse the call.
  small.cbSize = sizeof(small) - 4;
  EXPECT_EQ(As<IQuickActivate>(control)->QuickActivate(&container, &small), E_INVALIDARG);
  EXPECT_EQ(As<IQuickActivate>(control)->QuickActivate(nullptr, &answer), E_POINTER);
}

// Freezing is a count: it goes to 1, to 2, back to 1 after the first thaw and to 0 after the
// second. Drawing is tried at 2, at 1 and again after the count has reached 0, and only the last
// try may fire.
TEST(NetGlyphStandardControl, FrozenEventsAreNotFired) {
  const com::ComPtr<NetGlyphCtrl> control = com::Make<NetGlyphCtrl>();
  const com::ComPtr<FakeWebMap> map = com::Make<FakeWebMap>(0, 10000, 10);
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(control->Init(static_cast<IWebMapControl*>(map.Get()), &ok), S_OK);
  const com::ComPtr<zn_testing::RecordingSink> sink = com::Make<zn_testing::RecordingSink>(DIID__INetGlyphCtrlEvents);
  com::ComPtr<IConnectionPoint> point;
  control->FindConnectionPoint(DIID__INetGlyphCtrlEvents, point.ReleaseAndGetAddressOf());
  DWORD cookie = 0;
  point->Advise(sink->GetUnknown(), &cookie);
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  IOleControl* ole_control = control.Get();

  // Two freezes need two thaws; a thaw too many changes nothing.
  EXPECT_EQ(ole_control->FreezeEvents(TRUE), S_OK);
  EXPECT_EQ(ole_control->FreezeEvents(TRUE), S_OK);
  control->DrawItem();
  map->Paint(dc.get(), 10, 10, 25000);
  EXPECT_EQ(ole_control->FreezeEvents(FALSE), S_OK);
  control->DrawItem();
  map->Paint(dc.get(), 10, 10, 25000);
  EXPECT_TRUE(sink->events().empty());
  EXPECT_EQ(ole_control->FreezeEvents(FALSE), S_OK);
  // This thaw has no matching freeze; the event expected next shows that the control is still able
  // to fire after it.
  EXPECT_EQ(ole_control->FreezeEvents(FALSE), S_OK);
  control->DrawItem();
  map->Paint(dc.get(), 10, 10, 25000);
  // Three drawings but one event: those of the frozen rounds are dropped, not kept and sent at the
  // thaw.
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].dispid, 3);
}

TEST(NetGlyphStandardControl, MembersOfAControlWithoutWindowDataFormatsPagesOrStorage) {
  const com::ComPtr<IOleObject> control = NewControl();
  // Several out values start as something the control must not leave there (5 here, then 9, 1 and
  // 7 below), so the zero and null checks prove that it wrote them.
  HWND window = 5;
  EXPECT_EQ(As<IOleWindow>(control)->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, 0u);
  EXPECT_EQ(As<IOleInPlaceActiveObject>(control)->GetWindow(&window), E_FAIL);
  LRESULT result = 9;
  EXPECT_EQ(As<IOleInPlaceObjectWindowless>(control)->OnWindowMessage(0x0201, 0, 0, &result), S_FALSE);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(As<IOleInPlaceActiveObject>(control)->TranslateAccelerator(nullptr), S_FALSE);

  FORMATETC format{0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  STGMEDIUM medium{};
  EXPECT_EQ(As<IDataObject>(control)->GetData(&format, &medium), DV_E_FORMATETC);
  EXPECT_EQ(As<IDataObject>(control)->QueryGetData(&format), E_NOTIMPL);
  IEnumOLEVERB* verbs = reinterpret_cast<IEnumOLEVERB*>(1);
  EXPECT_EQ(control->EnumVerbs(&verbs), OLEOBJ_E_NOVERBS);
  EXPECT_EQ(verbs, nullptr);
  CONTROLINFO info{};
  EXPECT_EQ(As<IOleControl>(control)->GetControlInfo(&info), E_NOTIMPL);
  EXPECT_EQ(As<IPersistStorage>(control)->InitNew(nullptr), E_NOTIMPL);
  ITypeInfo* type_info = nullptr;
  EXPECT_EQ(As<IProvideClassInfo>(control)->GetClassInfo(&type_info), E_NOTIMPL);

  CAUUID pages{7, reinterpret_cast<GUID*>(1)};
  EXPECT_EQ(As<ISpecifyPropertyPages>(control)->GetPages(&pages), S_OK);
  EXPECT_EQ(pages.cElems, 0u);
  EXPECT_EQ(pages.pElems, nullptr);

  // The whole rectangle is hit.
  const RECT bounds{10, 10, 20, 20};
  DWORD hit = 9;
  // The right edge is exclusive, as usual for a RECT: with bounds from 10 to 20, x = 19 is the
  // last column hit and x = 20 is outside.
  EXPECT_EQ(As<IViewObjectEx>(control)->QueryHitPoint(DVASPECT_CONTENT, &bounds, {19, 10}, 0, &hit), S_OK);
  EXPECT_EQ(hit, HITRESULT_HIT);
  EXPECT_EQ(As<IViewObjectEx>(control)->QueryHitPoint(DVASPECT_CONTENT, &bounds, {20, 10}, 0, &hit), S_OK);
  EXPECT_EQ(hit, HITRESULT_OUTSIDE);
  // `touching` shares the single pixel (19, 19) with the bounds, while `beside` begins at x = 20,
  // where the bounds have ended, so meeting edges do not count as a hit.
  const RECT touching{19, 19, 30, 30}, beside{20, 10, 30, 20};
  EXPECT_EQ(As<IViewObjectEx>(control)->QueryHitRect(DVASPECT_CONTENT, &bounds, &touching, 0, &hit), S_OK);
  EXPECT_EQ(hit, HITRESULT_HIT);
  EXPECT_EQ(As<IViewObjectEx>(control)->QueryHitRect(DVASPECT_CONTENT, &bounds, &beside, 0, &hit), S_OK);
  EXPECT_EQ(hit, HITRESULT_OUTSIDE);
}

TEST(NetGlyphStandardControl, TheUserTypeIsTheRegisteredDescription) {
  const com::ComPtr<IOleObject> control = NewControl();
  LPOLESTR type = nullptr;
  // ASSERT, not EXPECT: on failure `type` may still be null, and building a std::u16string from a
  // null pointer is undefined.
  ASSERT_EQ(control->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
  EXPECT_EQ(std::u16string(type), u"Vlr NetGlyphControl Class");
  CoTaskMemFree(type);
  CLSID clsid{};
  EXPECT_EQ(control->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NetGlyphCtrl);
}

}  // namespace
