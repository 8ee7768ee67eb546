// The overlay control as the main map and page scripts reach it: created by
// class identifier through the registry, connected to a map control, with the
// refusals its methods answer by their out values.
#include "fake_web_map.h"

#include <NetGlyphCtrl/NetGlyphCtrl.h>
#include <automation/bstr.h>
#include <automation/safearray.h>
#include <automation/variant.h>
#include <com/activation.h>
#include <gdi/scoped.h>
#include <ole/property_notify.h>
#include <zn_testing/recording_sink.h>
#include <zn_testing/script_call.h>

#include <gtest/gtest.h>

namespace {

using net_glyph_test::FakeWebMap;
using zn_testing::RecordingSink;

// The checks in here are EXPECTs, which don't stop a test, so the returned pointer is null when
// the activation failed. A caller that can't go on without a control has to assert on it.
com::ComPtr<INetGlyphCtrl> CreateControl(const char16_t* progid = u"Vlr.Geodeck.App.NetGlyphCtrl") {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NetGlyphCtrl);
  com::ComPtr<INetGlyphCtrl> control;
  // The four contexts are passed together, so the class is found whichever kind of server it is
  // registered as.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr,
                             CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                             INetGlyphCtrl::iid, control.ReleaseAndGetVoidAddress()),
            S_OK);
  return control;
}

// Connects a sink to the source's connection point for `iid` and returns the cookie. The result is
// 0 when the source has no connection points, has none for this interface, or refuses the sink, so
// callers test for a value other than 0. The cookie is needed only to disconnect again.
DWORD Advise(IUnknown* source, const IID& iid, IUnknown* sink) {
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(source);
  com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (container && SUCCEEDED(container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf())))
    point->Advise(sink, &cookie);
  return cookie;
}

// A four-value coordinate array: two points.
struct Line {
  Line(LONG a, LONG b, LONG c, LONG d) {
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, 4);
    const LONG values[] = {a, b, c, d};
    // SafeArrayPutElement copies the value out of the local array. It takes a non-const pointer,
    // hence the cast, but only reads through it.
    for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(v.parray, &i, const_cast<LONG*>(&values[i]));
  }
  // Destroys the array along with the VARIANT, so a Line has to outlive the calls that are given
  // its `v`. A copy of a Line would hold the same array and free it a second time.
  ~Line() { VariantClear(&v); }
  VARIANT v;
};

// A control already connected to a map. The member initialisers at the end create both objects
// before the constructor body runs Init. As `map` is declared last it is released first, so the
// control must cope with the fixture letting go of the map before it.
struct Connected {
  Connected() {
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(control->Init(static_cast<IWebMapControl*>(map.Get()), &ok), S_OK);
    EXPECT_EQ(ok, 1);
  }
  // Adds a line through (100, 200) and (300, 400) and returns its handle, or -1 when the control
  // refuses it. The refusal comes with S_OK, so the EXPECT inside doesn't notice it and the caller
  // has to look at the handle.
  LONG AddLine(const char16_t* name = u"", SHORT order = 4, LONG target = -1) {
    Line line(100, 200, 300, 400);
    LONG handle = 0;
    BSTR text = SysAllocString(name);
    EXPECT_EQ(control->AddPolyline(line.v, order, target, 100, 200, text, &handle), S_OK);
    // The name is only lent to the call; the caller still owns the string and frees it.
    SysFreeString(text);
    return handle;
  }
  LONG AddIcon(const char16_t* name = u"", LONG size = 2) {
    LONG handle = 0;
    BSTR text = SysAllocString(name);
    EXPECT_EQ(control->AddIcon(100, 200, 0, size, VARIANT_FALSE, 4, -1, text, &handle), S_OK);
    SysFreeString(text);
    return handle;
  }
  com::ComPtr<INetGlyphCtrl> control = CreateControl();
  // West edge 0, north edge 10000, 10 units to a pixel: the position (100, 200) used above lies at
  // pixel (10, 980), since 100 / 10 = 10 and (10000 - 200) / 10 = 980.
  com::ComPtr<FakeWebMap> map = com::Make<FakeWebMap>(0, 10000, 10);
};

TEST(NetGlyphComponent, CreatedByProgIdWithItsInterfaces) {
  // Both the plain and the versioned name must lead to the same class; CreateControl compares the
  // identifier it gets for either one.
  for (const char16_t* progid : {u"Vlr.Geodeck.App.NetGlyphCtrl", u"Vlr.Geodeck.App.NetGlyphCtrl.1"}) {
    com::ComPtr<INetGlyphCtrl> control = CreateControl(progid);
    ASSERT_TRUE(control);
    EXPECT_TRUE(com::QueryTo<IVectorAreaDraw>(control.Get()));
    EXPECT_TRUE(com::QueryTo<IDispatch>(control.Get()));
    com::ComPtr<RecordingSink> sink = com::Make<RecordingSink>(DIID__INetGlyphCtrlEvents);
    EXPECT_NE(Advise(control.Get(), DIID__INetGlyphCtrlEvents, sink.Get()), 0u);
  }
}

TEST(NetGlyphComponent, StartsWithTheDocumentedDefaults) {
  // The values are read by name through IDispatch, the way a script reads them, so this also
  // covers the names and the conversion to an integer.
  zn_testing::ScriptObject control(com::QueryTo<IDispatch>(CreateControl().Get()));
  struct Case {
    const char16_t* name;
    int32_t value;
  } cases[] = {{u"LineColor", 0x00FF00}, {u"nWidth", 1},       {u"nLabelPoint", 1},      {u"LabelColor", 0xFFFFFF},
               {u"LabelBkColor", 0},     {u"LabelBkStyle", 1}, {u"FillColor", 0xFFFFFF}, {u"FillStyle", 1},
               {u"DrawStyle", 0},        {u"XOffset", 0},      {u"YOffset", 0},          {u"nScale", 0}};
  // A failure prints the first letter of the name as a number, for example 76 for the L of
  // LineColor. Several names share a letter, so the expected value helps to tell them apart.
  for (const Case& c : cases) EXPECT_EQ(control.Get(c.name).value.AsInt(), c.value) << static_cast<int>(c.name[0]);
  zn_testing::ScriptResult font = control.Get(u"Font");
  ASSERT_EQ(font.hr, S_OK);
  EXPECT_EQ(zn_testing::ScriptObject(font.value.AsObject()).Get(u"Name").value.AsText(), u"ＭＳ ゴシック");
}

TEST(NetGlyphComponent, PropertyPutsRefuseValuesOutsideTheirRange) {
  com::ComPtr<INetGlyphCtrl> control = CreateControl();
  // The cases run in order on one control, so what an accepted put stores is still there for the
  // later ones. Refusals come in two kinds: S_FALSE, which SUCCEEDED counts as success, and
  // E_INVALIDARG for the fill and draw styles. The results are therefore compared exactly.
  struct Case {
    HRESULT (*put)(INetGlyphCtrl*);
    HRESULT expected;
  } cases[] = {
      {[](INetGlyphCtrl* c) { return c->put_nScale(1000); }, S_FALSE},
      {[](INetGlyphCtrl* c) { return c->put_nScale(12500); }, S_OK},
      {[](INetGlyphCtrl* c) { return c->put_nLabelPoint(5); }, S_FALSE},
      {[](INetGlyphCtrl* c) { return c->put_nWidth(-1); }, S_FALSE},
      {[](INetGlyphCtrl* c) { return c->put_nWidth(0); }, S_OK},
      {[](INetGlyphCtrl* c) { return c->put_LabelBkStyle(2); }, S_FALSE},
      {[](INetGlyphCtrl* c) { return c->put_FillStyle(8); }, E_INVALIDARG},
      {[](INetGlyphCtrl* c) { return c->put_DrawStyle(7); }, E_INVALIDARG},
      {[](INetGlyphCtrl* c) { return c->put_FillStyle(4); }, S_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(c.put(control.Get()), c.expected);
  // Shows that 12500 was really stored, and not merely answered with S_OK.
  LONG scale = 0;
  control->get_nScale(&scale);
  EXPECT_EQ(scale, 12500);
}

class VetoingSink : public com::Object<IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  // Answering S_FALSE forbids the change; S_OK lets it go ahead. The flag is read at the time of
  // the call, so a test can switch it between two puts.
  HRESULT OnRequestEdit(DISPID) override { return veto ? S_FALSE : S_OK; }
  bool veto = true;
  std::vector<DISPID> changed;
};

TEST(NetGlyphComponent, StockPropertiesAskAndTellPropertySinks) {
  com::ComPtr<INetGlyphCtrl> control = CreateControl();
  com::ComPtr<VetoingSink> sink = com::Make<VetoingSink>();
  ASSERT_NE(Advise(control.Get(), IPropertyNotifySink::iid, sink.Get()), 0u);
  // The vetoed put must neither change the colour nor tell the sink. The second half is checked at
  // the end: `changed` holds exactly one id, the one from the put that was let through.
  EXPECT_EQ(control->put_FillColor(0x123456), S_FALSE);
  sink->veto = false;
  EXPECT_EQ(control->put_FillColor(0x123456), S_OK);
  OLE_COLOR color = 0;
  control->get_FillColor(&color);
  EXPECT_EQ(color, 0x123456u);
  EXPECT_EQ(sink->changed, std::vector<DISPID>{-510});
}

TEST(NetGlyphComponent, InitTakesOnlyAMapControl) {
  com::ComPtr<INetGlyphCtrl> control = CreateControl();
  // Preset to a value that is neither answer, so the test sees that Init writes its out value even
  // for a null map.
  VARIANT_BOOL ok = -1;
  EXPECT_EQ(control->Init(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, 0);
  // A live COM object that isn't a map control: Init has to ask for the interface, and not just
  // test the pointer for null.
  com::ComPtr<RecordingSink> not_a_map = com::Make<RecordingSink>(DIID__INetGlyphCtrlEvents);
  ok = -1;
  EXPECT_EQ(control->Init(not_a_map.Get(), &ok), S_OK);
  EXPECT_EQ(ok, 0);

  // Nothing is taken before a successful Init.
  Line line(1, 2, 3, 4);
  LONG handle = 0;
  EXPECT_EQ(control->AddPolyline(line.v, 4, -1, 0, 0, nullptr, &handle), S_OK);
  EXPECT_EQ(handle, -1);
  VARIANT_BOOL done = -1;
  EXPECT_EQ(control->DeleteObject(-1, &done), S_OK);
  EXPECT_EQ(done, 0);

  // At west 0, north 0 and one unit to a pixel, x equals the longitude and y the negated latitude.
  com::ComPtr<FakeWebMap> map = com::Make<FakeWebMap>(0, 0, 1);
  EXPECT_EQ(control->Init(static_cast<IWebMapControl*>(map.Get()), &ok), S_OK);
  EXPECT_EQ(ok, 1);
  // Init connects the control to the map's events, which shows as one sink on the map.
  EXPECT_EQ(map->SinkCount(), 1u);
  EXPECT_EQ(control->AddPolyline(line.v, 4, -1, 0, 0, nullptr, &handle), S_OK);
  // The first shape gets 0x01000000, while the first icon, in the next test, gets 0x02000000. The
  // high byte keeps the two kinds of handle apart.
  EXPECT_EQ(handle, 0x01000000);

  // A second Init starts again with empty stores; DeInit lets go of the map.
  EXPECT_EQ(control->Init(static_cast<IWebMapControl*>(map.Get()), &ok), S_OK);
  // Still one sink: the second Init must drop the old connection before or after making the new
  // one, or the map would count two and events would arrive twice.
  EXPECT_EQ(map->SinkCount(), 1u);
  // The handle was valid before the second Init; that it is now unknown proves the stores were
  // emptied.
  EXPECT_EQ(control->DeleteObject(0x01000000, &done), S_OK);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(control->DeInit(), S_OK);
  EXPECT_EQ(map->SinkCount(), 0u);
}

TEST(NetGlyphComponent, MethodsAnswerRefusalsThroughTheirOutValues) {
  Connected c;
  INetGlyphCtrl* control = c.control.Get();
  LONG handle = 0;
  Line line(1, 2, 3, 4);
  // Nothing has been added yet, so the target 5 names no object and the line can't be placed
  // relative to it.
  EXPECT_EQ(control->AddPolyline(line.v, 3, 5, 0, 0, nullptr, &handle), S_OK);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(control->AddCircle(line.v, 1, -1, 0, 0, nullptr, &handle), S_OK);
  EXPECT_EQ(handle, -1);
  // Size 4 is refused where the default 2 is accepted. The refusal uses up no number: the next
  // icon still gets the first icon handle.
  EXPECT_EQ(c.AddIcon(u"", 4), -1);

  const LONG shape = c.AddLine(u"road");
  const LONG icon = c.AddIcon(u"spot");
  EXPECT_EQ(icon, 0x02000000);
  LONG style = 0;
  EXPECT_EQ(control->SetFillStyle(shape, 8, &style), E_INVALIDARG);
  // The out value is set to -1 even though the call returns an error.
  EXPECT_EQ(style, -1);
  EXPECT_EQ(control->SetDrawStyle(shape, 7, &style), E_INVALIDARG);
  // The setters answer the value they replaced, not the new one. Here 4 goes in and 1 comes out.
  EXPECT_EQ(control->SetFillStyle(shape, 4, &style), S_OK);
  EXPECT_EQ(style, 1);  // the default it had
  EXPECT_EQ(control->GetFillStyle(icon, &style), S_OK);
  EXPECT_EQ(style, -1);  // shape attributes know no icons

  // Preset to 1, so the 0 expected below must have been written by the call. An icon has no line
  // colour, and that is answered by 0 with S_OK. The label colour does apply to icons, so there
  // the old value comes back.
  OLE_COLOR color = 1;
  EXPECT_EQ(control->SetLineColor(icon, 0xFF, &color), S_OK);
  EXPECT_EQ(color, 0u);
  EXPECT_EQ(control->SetLabelColor(icon, 0xFF, &color), S_OK);
  EXPECT_EQ(color, 0xFFFFFFu);
  EXPECT_EQ(control->GetLabelColor(icon, &color), S_OK);
  EXPECT_EQ(color, 0xFFu);
  SHORT width = 0;
  // A refused width answers -1, and the following call shows that nothing was stored: it answers
  // the old width, 1, and not -2.
  EXPECT_EQ(control->SetLineWidth(shape, -2, &width), S_OK);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(control->SetLineWidth(shape, 5, &width), S_OK);
  EXPECT_EQ(width, 1);

  // Strings that come back here belong to the caller, so `name` is freed before it is reused. The
  // two null answers, for a label without a name, need no freeing.
  BSTR name = nullptr;
  const LONG unnamed = c.AddLine();
  EXPECT_EQ(control->GetLabelName(unnamed, &name), S_OK);
  EXPECT_EQ(name, nullptr);
  BSTR new_name = SysAllocString(u"highway");
  EXPECT_EQ(control->SetLabelName(unnamed, new_name, &name), S_OK);
  EXPECT_EQ(name, nullptr);
  // The old name is handed out while the new one is stored. `new_name` was already lent to the
  // call before and is freed only at the end, after its last use.
  EXPECT_EQ(control->SetLabelName(shape, new_name, &name), S_OK);
  EXPECT_EQ(automation::BstrView(name), u"road");
  SysFreeString(name);
  EXPECT_EQ(control->GetLabelName(shape, &name), S_OK);
  EXPECT_EQ(automation::BstrView(name), u"highway");
  SysFreeString(name);
  SysFreeString(new_name);

  VARIANT_BOOL done = 0;
  // The high byte 3 belongs to neither shapes nor icons, so no object is found.
  EXPECT_EQ(control->ShowObject(0x03000000, VARIANT_TRUE, &done), S_OK);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(control->ShowObject(-1, VARIANT_FALSE, &done), S_OK);
  EXPECT_EQ(done, 1);  // TRUE is 1
  // An object can't be ordered relative to itself, so the answer is 0. The next call names another
  // object as its target and succeeds.
  EXPECT_EQ(control->SetOrder(shape, 3, shape, &done), S_OK);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(control->SetOrder(unnamed, 1, shape, &done), S_OK);
  EXPECT_EQ(done, 1);
  LONG top = 0;
  // `unnamed` was added after `shape`, and yet `shape` is the answer after the SetOrder above, so
  // that call did move something.
  EXPECT_EQ(control->GetOrder(1, 1, &top), S_OK);
  EXPECT_EQ(top, shape);
  EXPECT_EQ(control->GetOrder(3, 1, &top), S_OK);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(control->DeleteObject(icon, &done), S_OK);
  EXPECT_EQ(done, 1);
  // Deleting the same handle twice answers 1 and then 0: once gone, the object isn't found again.
  EXPECT_EQ(control->DeleteObject(icon, &done), S_OK);
  EXPECT_EQ(done, 0);
}

TEST(NetGlyphComponent, DrawRequestsAreAnsweredByOneDoneDrawAfterTheNextPaint) {
  Connected c;
  com::ComPtr<RecordingSink> sink = com::Make<RecordingSink>(DIID__INetGlyphCtrlEvents);
  Advise(c.control.Get(), DIID__INetGlyphCtrlEvents, sink.Get());
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  // A paint that nobody asked for through DrawItem must not raise an event.
  c.map->Paint(dc.get(), 10, 10, 25000);
  EXPECT_TRUE(sink->events().empty());
  EXPECT_EQ(c.control->DrawItem(), S_OK);
  EXPECT_EQ(c.control->DrawItem(), S_OK);
  // The second DrawItem finds a request still waiting and asks for no further repaint. The fake
  // map only counts the request, so it stays open until the test paints.
  EXPECT_EQ(c.map->repaints, 1);
  c.map->Paint(dc.get(), 10, 10, 25000);
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].dispid, 3);
  // The earlier paint used the request up, so this one adds no event and the count stays at 1.
  c.map->Paint(dc.get(), 10, 10, 25000);
  EXPECT_EQ(sink->events().size(), 1u);
}

}  // namespace
