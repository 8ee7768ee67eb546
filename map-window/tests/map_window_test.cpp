/*
 * Exercises a map window against a fake engine whose parts write the calls they get to a text log,
 * so a check can tell both what came back and what reached the engine. TestMapWindow shares the
 * fakes' objects with the test, which sets results or positions on them, clears the log between
 * phases, calls the window and compares the log. The table from PropertySlots drives the
 * forwarding test and the test without an engine. Later tests add event sinks, fake frames and a
 * second window with its own engine, and the last one draws into a small bitmap and reads its
 * pixels.
 */
#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <map_window/map_window.h>
#include <map_window/scale_table.h>
#include <map_window/view_frame.h>

#include <frame_listener/application_listener.h>
#include <frame_listener/window_listener.h>

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/scoped.h>
#include <ole/font.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_map_engine.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A failure code unlike the E_FAIL, E_POINTER or E_INVALIDARG that the tests expect from the
// window itself, so getting it back shows that the engine's own result was passed on.
constexpr HRESULT kEngineFailure = static_cast<HRESULT>(0x80041234);

// A map window without a window: its engine chain is the fake engine's, its
// body rectangle is set by the test.
class TestMapWindow : public com::Object<map_window::MapWindow, frame_listener::ApplicationListenerImpl,
                                         frame_listener::WindowListenerImpl, com::ConnectionPointContainerImpl> {
 public:
  // Puts the event connection point into the container; the event test needs it there for
  // FindConnectionPoint with DIID_ITarkelMapWindowEvents to succeed.
  TestMapWindow() { AddConnectionPoint(events_point()); }

  // Points the window at the fake's own objects, so a result or position the test later sets on
  // the fake takes effect on the next call through the window.
  void Use(const zn_fakes::FakeMapEngine& engine) {
    engine_.plot = engine.plot;
    engine_.vector = engine.vector;
    engine_.loader = engine.loader;
    engine_.cache = engine.cache;
    engine_.net = engine.net;
  }
  // Tears down the window's own engine chain only. The fixture keeps its pointers to the fakes,
  // yet the window's property slots answer E_FAIL from then on.
  void DropEngine() { map_window::TearDownEngine(&engine_); }
  HRESULT RenewLoader() { return map_window::RenewLoader(&engine_, map_window::NetSettingsSource::kRequestObject); }

  // Handed out by BodyRect at the time of a call, so a test may change it after construction. The
  // middle of the default is (100, 50), the pixel at which the conversion test expects the plot's
  // position.
  RECT body{0, 0, 200, 100};

  using MapWindow::AttachFrame;
  using MapWindow::DetachFrame;

 protected:
  // The tests here run with this one parameter set, so what they show, such as the E_NOTIMPL
  // answers, is shown for kSubMapWindow.
  const map_window::WindowParameters& parameters() const override { return map_window::kSubMapWindow; }
  RECT BodyRect() override { return body; }
};

// The engine is declared before the window, so it is there when the constructor body hands it over
// and is destroyed after the window.
struct Fixture : ::testing::Test {
  Fixture() { window->Use(engine); }
  // Returned by reference, so calls().clear() starts a new phase of a test. A second engine, such
  // as the renewed one, has its own log.
  std::vector<std::string>& calls() { return engine.log->calls; }
  // Gives all five parts the same answer, so a loop over the slots need not know which part serves
  // a slot.
  void SetEngineResult(HRESULT hr) {
    engine.plot->result = hr;
    engine.vector->result = hr;
    engine.loader->result = hr;
    engine.cache->result = hr;
    engine.net->result = hr;
  }

  zn_fakes::FakeMapEngine engine;
  com::ComPtr<TestMapWindow> window = com::Make<TestMapWindow>();
};

// One property slot of the interface: how to set a value and read it back,
// and the engine calls each makes.
struct PropertySlot {
  std::string name;
  std::function<HRESULT(ITarkelMapWindow*)> put;
  std::function<HRESULT(ITarkelMapWindow*, std::string*)> get;  // the value read, as text
  // Kept apart from get because get hides the typed out pointer inside its lambda, where a caller
  // cannot replace it with NULL.
  std::function<HRESULT(ITarkelMapWindow*)> get_null;
  // Written as the fake logs it: part, method, then arguments with numbers in decimal and text in
  // quotes. PutValueText also takes the expected read-back value from it, so the argument here
  // must match the value that put sends.
  std::string put_call;
  std::string get_call;
};

// Builds a slot for a type that std::to_string accepts. The lambdas copy the member pointers and
// the value, so the slot outlives this call. The getter writes into a zeroed T, which keeps the
// text defined when the getter fails without writing. The text is decimal, and signed where T is:
// 0x123456 reads as 1193046 and VARIANT_TRUE as -1, the same form as in the logged calls.
template <class T>
PropertySlot Slot(std::string name, HRESULT (ITarkelMapWindow::*get)(T*), HRESULT (ITarkelMapWindow::*put)(T), T value,
                  std::string put_call, std::string get_call) {
  return {name,
          [=](ITarkelMapWindow* w) { return (w->*put)(value); },
          [=](ITarkelMapWindow* w, std::string* text) {
            T read{};
            const HRESULT hr = (w->*get)(&read);
            *text = std::to_string(read);
            return hr;
          },
          [=](ITarkelMapWindow* w) { return (w->*get)(nullptr); },
          put_call,
          get_call};
}

// Builds a slot for a string property. The value ends in the slot's own name, so a getter wired to
// another property would read back a different text. Widening the name character by character
// works because the names are plain ASCII.
PropertySlot TextSlot(std::string name, HRESULT (ITarkelMapWindow::*get)(BSTR*), HRESULT (ITarkelMapWindow::*put)(BSTR),
                      std::string put_call, std::string get_call) {
  return {name,
          [=](ITarkelMapWindow* w) {
            // A BSTR passed in stays the caller's, so it has to live until the setter returns and
            // is freed here afterwards.
            automation::Bstr value(u"http://example.test/" + std::u16string(name.begin(), name.end()));
            return (w->*put)(value.Get());
          },
          [=](ITarkelMapWindow* w, std::string* text) {
            // A BSTR handed out becomes the caller's; read takes it over and frees it when the
            // lambda ends.
            automation::Bstr read;
            const HRESULT hr = (w->*get)(read.ReleaseAndGetAddressOf());
            *text = read.ToUtf8();
            return hr;
          },
          [=](ITarkelMapWindow* w) { return (w->*get)(nullptr); },
          put_call,
          get_call};
}

// Two kinds of entry need care. MapBackColor goes to the vector object's BackColor, while
// BackColor goes to the plot control's. MapCacheSize and CacheSize both end in
// cache.put_CacheSize, so they use different values, 300 and 400, to keep a stale read-back from
// passing. RealScale must stay within 781 to 6400000, or the window refuses it before the engine
// sees it.
std::vector<PropertySlot> PropertySlots() {
  using W = ITarkelMapWindow;
  return {
      Slot<OLE_COLOR>("BackColor", &W::get_BackColor, &W::put_BackColor, 0x123456, "plot.put_BackColor(1193046)",
                      "plot.get_BackColor(out)"),
      Slot<OLE_COLOR>("ForeColor", &W::get_ForeColor, &W::put_ForeColor, 0xABCDEF, "plot.put_ForeColor(11259375)",
                      "plot.get_ForeColor(out)"),
      Slot<LONG>("Longitude", &W::get_Longitude, &W::put_Longitude, 128000000, "plot.put_Longitude(128000000)",
                 "plot.get_Longitude(out)"),
      Slot<LONG>("Latitude", &W::get_Latitude, &W::put_Latitude, -32000000, "plot.put_Latitude(-32000000)",
                 "plot.get_Latitude(out)"),
      Slot<LONG>("RealScale", &W::get_RealScale, &W::put_RealScale, 25000, "plot.put_RealScale(25000)",
                 "plot.get_RealScale(out)"),
      Slot<LONG>("MapStyle", &W::get_MapStyle, &W::put_MapStyle, 2, "vector.put_MapStyle(2)",
                 "vector.get_MapStyle(out)"),
      TextSlot("MapURL", &W::get_MapURL, &W::put_MapURL, "vector.put_MapURL(\"http://example.test/MapURL\")",
               "vector.get_MapURL(out)"),
      TextSlot("ScaleURL", &W::get_ScaleURL, &W::put_ScaleURL, "vector.put_ScaleURL(\"http://example.test/ScaleURL\")",
               "vector.get_ScaleURL(out)"),
      TextSlot("DivisionURL", &W::get_DivisionURL, &W::put_DivisionURL,
               "vector.put_DivisionURL(\"http://example.test/DivisionURL\")", "vector.get_DivisionURL(out)"),
      Slot<OLE_COLOR>("MapBackColor", &W::get_MapBackColor, &W::put_MapBackColor, 0xC0C0C0,
                      "vector.put_BackColor(12632256)", "vector.get_BackColor(out)"),
      Slot<VARIANT_BOOL>("NetworkConnect", &W::get_NetworkConnect, &W::put_NetworkConnect, VARIANT_TRUE,
                         "loader.put_NetworkConnect(-1)", "loader.get_NetworkConnect(out)"),
      Slot<LONG>("MapCacheSize", &W::get_MapCacheSize, &W::put_MapCacheSize, 300, "cache.put_CacheSize(300)",
                 "cache.get_CacheSize(out)"),
      TextSlot("CacheFolder", &W::get_CacheFolder, &W::put_CacheFolder,
               "cache.put_CacheFolder(\"http://example.test/CacheFolder\")", "cache.get_CacheFolder(out)"),
      Slot<LONG>("CacheSize", &W::get_CacheSize, &W::put_CacheSize, 400, "cache.put_CacheSize(400)",
                 "cache.get_CacheSize(out)"),
      Slot<SHORT>("ServerPort", &W::get_ServerPort, &W::put_ServerPort, 8443, "net.put_ServerPort(8443)",
                  "net.get_ServerPort(out)"),
      TextSlot("Proxy", &W::get_Proxy, &W::put_Proxy, "net.put_Proxy(\"http://example.test/Proxy\")",
               "net.get_Proxy(out)"),
      Slot<SHORT>("ProxyPort", &W::get_ProxyPort, &W::put_ProxyPort, 3128, "net.put_ProxyPort(3128)",
                  "net.get_ProxyPort(out)"),
      TextSlot("UserName", &W::get_UserName, &W::put_UserName, "net.put_UserName(\"http://example.test/UserName\")",
               "net.get_UserName(out)"),
      TextSlot("Password", &W::get_Password, &W::put_Password, "net.put_Password(\"http://example.test/Password\")",
               "net.get_Password(out)"),
      Slot<LONG>("RequestTimeOut", &W::get_RequestTimeOut, &W::put_RequestTimeOut, 100, "net.put_RequestTimeOut(100)",
                 "net.get_RequestTimeOut(out)"),
      Slot<LONG>("AccessType", &W::get_AccessType, &W::put_AccessType, 3, "net.put_AccessType(3)",
                 "net.get_AccessType(out)"),
  };
}

// The value a slot's put stored, as its get reads it back.
std::string PutValueText(const PropertySlot& slot) {
  // For net.put_ServerPort(8443) the bracket is at index 18 of 24 characters, so the argument
  // starts at 19 and is 24 - 18 - 2 = 4 characters long: 8443. The 2 stands for the two brackets.
  const size_t open = slot.put_call.find('(');
  std::string value = slot.put_call.substr(open + 1, slot.put_call.size() - open - 2);
  // Logged text carries quotes that the getter's text lacks. The size check keeps the subtraction
  // from wrapping on a lone quote.
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

TEST_F(Fixture, EveryPropertySlotForwardsToItsEnginePartAndPassesTheResultOn) {
  for (const PropertySlot& slot : PropertySlots()) {
    SCOPED_TRACE(slot.name);
    // The previous slot leaves S_FALSE behind in the fakes, so the result is set back before the
    // log is cleared for this one.
    SetEngineResult(S_OK);
    calls().clear();
    EXPECT_EQ(slot.put(window.Get()), S_OK);
    EXPECT_THAT(calls(), ElementsAre(slot.put_call));

    calls().clear();
    std::string read;
    // The value comes back from the fake part that stored it, so a setter and getter wired to
    // different properties would show up here even if both succeed.
    EXPECT_EQ(slot.get(window.Get(), &read), S_OK);
    EXPECT_EQ(read, PutValueText(slot));
    EXPECT_THAT(calls(), ElementsAre(slot.get_call));

    calls().clear();
    EXPECT_EQ(slot.get_null(window.Get()), E_POINTER);
    EXPECT_THAT(calls(), IsEmpty()) << "a NULL out pointer never reaches the engine";

    SetEngineResult(kEngineFailure);
    EXPECT_EQ(slot.put(window.Get()), kEngineFailure);
    EXPECT_EQ(slot.get(window.Get(), &read), kEngineFailure);
    // S_FALSE is a success code. A window that only tested for failure and then returned S_OK
    // would pass the checks above and lose it here.
    SetEngineResult(S_FALSE);
    EXPECT_EQ(slot.put(window.Get()), S_FALSE);
  }
}

// A new loader is given every setting the window gave the loader, its cache
// and its internet request settings, each once with its last value, in the
// order first given; then it becomes the vector object's site and the plot
// control asks for its units again. Without a new loader the old parts stay.
TEST_F(Fixture, ANewLoaderGetsTheSettingsTheOldOneWasGivenAndServesTheVectorObject) {
  // ServerPort and UserName are given twice, and MapCacheSize and CacheSize are one setting of the
  // cache under two names. MapURL belongs to the vector object, which a renewal keeps, so it must
  // not turn up among the replayed calls.
  window->put_ServerPort(8080);
  window->put_NetworkConnect(VARIANT_TRUE);
  window->put_MapCacheSize(300);
  window->put_UserName(automation::Bstr(u"viewer").Get());
  window->put_MapURL(automation::Bstr(u"http://example.test/").Get());
  window->put_UserName(nullptr);
  window->put_CacheSize(400);
  window->put_ServerPort(8443);

  // While classes is in force, creating an engine class yields the parts of renewed. They log
  // apart from the old ones, so the two logs show which side got a call. The first attempt is made
  // to fail at the loader, before any part is replaced.
  zn_fakes::FakeMapEngine renewed;
  zn_fakes::FakeEngineClasses classes(&renewed);
  classes.FailCreation(CLSID_LoaderProxy, kEngineFailure);
  calls().clear();
  EXPECT_EQ(window->RenewLoader(), kEngineFailure);
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_EQ(window->put_ProxyPort(8000), S_OK);  // to the old part, and kept
  EXPECT_THAT(calls(), ElementsAre("net.put_ProxyPort(8000)"));

  classes.FailCreation(CLSID_LoaderProxy, S_OK);
  calls().clear();
  // ServerPort keeps its first place but carries 8443 instead of 8080, and the cache size appears
  // once, as 400, where 300 was first given. The NULL user name is replayed as empty text, not
  // skipped. ProxyPort comes last, because it was set after the failed attempt.
  ASSERT_EQ(window->RenewLoader(), S_OK);
  EXPECT_THAT(renewed.log->calls,
              ElementsAre("loader.GetCacheSite(out)", "loader.GetINetSite(out)", "net.put_ServerPort(8443)",
                          "loader.put_NetworkConnect(-1)", "cache.put_CacheSize(400)", "net.put_UserName(\"\")",
                          "net.put_ProxyPort(8000)"));
  // These two land in the old log because the vector object and the plot control are kept. The
  // site comes first, so the reload already runs against the new loader.
  EXPECT_THAT(calls(), ElementsAre("vector.SetSite(object)", "plot.Reload()"));

  // Settings now go to the new parts.
  renewed.log->calls.clear();
  EXPECT_EQ(window->put_RequestTimeOut(30), S_OK);
  EXPECT_THAT(renewed.log->calls, ElementsAre("net.put_RequestTimeOut(30)"));
}

TEST_F(Fixture, WithoutAnEngineEverySlotFailsWithoutCrashing) {
  window->DropEngine();
  for (const PropertySlot& slot : PropertySlots()) {
    std::string read;
    EXPECT_EQ(slot.put(window.Get()), E_FAIL) << slot.name;
    EXPECT_EQ(slot.get(window.Get(), &read), E_FAIL) << slot.name;
  }
  // Left uninitialised on purpose: they are pure out parameters, so the window has to write them
  // without reading or clearing what they hold.
  VARIANT x, y;
  // The pixel conversions report a missing engine as S_FALSE, the same answer they give for a
  // failed conversion, where the other members here answer E_FAIL.
  EXPECT_EQ(window->GetMapPoint(1, 2, 12500, &x, &y), S_FALSE);
  EXPECT_EQ(window->ContinueCaching(), E_FAIL);
  EXPECT_EQ(window->SetObjectColor(30, 0xFF), E_FAIL);
  EXPECT_EQ(window->RequestScaleMask(1, 2), E_FAIL);
}

TEST_F(Fixture, RealScalesOutsideTheTablesRangeAreRefusedBeforeThePlotControl) {
  struct Case {
    LONG scale;
    HRESULT expected;
  };
  // 781 and 6400000 are the last accepted values at either end, with 780 and 6400001 just beyond
  // them. INT32_MIN is included because it has no positive counterpart, so a check that negated it
  // would overflow. The call count separates a refusal by the window from one by the plot control.
  for (const Case& c :
       {Case{780, E_INVALIDARG}, Case{0, E_INVALIDARG}, Case{-12500, E_INVALIDARG}, Case{6400001, E_INVALIDARG},
        Case{INT32_MIN, E_INVALIDARG}, Case{781, S_OK}, Case{30000, S_OK}, Case{6400000, S_OK}}) {
    calls().clear();
    EXPECT_EQ(window->put_RealScale(c.scale), c.expected) << c.scale;
    EXPECT_EQ(calls().size(), c.expected == S_OK ? 1u : 0u) << c.scale;
  }
}

TEST_F(Fixture, OtherMembersForwardWithTheirArgumentsAndCheckOnlyTheirMarkedOutPointers) {
  automation::Bstr path(u"/tmp/palette.plx");
  VARIANT_BOOL flag = 0;
  OLE_COLOR colour = 0;
  EXPECT_EQ(window->ImportPalette(path.Get()), S_OK);
  EXPECT_EQ(window->ExportPalette(path.Get()), S_OK);
  EXPECT_EQ(window->SetMarkVisibility(3, VARIANT_FALSE), S_OK);
  EXPECT_EQ(window->GetMarkVisibility(3, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(window->GetMarkVisibility(4, nullptr), S_OK);  // the engine answers for NULL here
  EXPECT_EQ(window->SetObjectVisibility(5, VARIANT_FALSE), S_OK);
  EXPECT_EQ(window->GetObjectVisibility(5, &flag), S_OK);
  EXPECT_EQ(window->SetObjectColor(30, 0x000000FF), S_OK);
  EXPECT_EQ(window->GetObjectColor(30, &colour), S_OK);
  EXPECT_EQ(colour, 0x000000FFu);
  EXPECT_EQ(window->ContinueCaching(), S_OK);
  EXPECT_EQ(window->HasScale(1, 2, 12500, &flag), S_OK);
  EXPECT_THAT(calls(), ElementsAre("vector.ImportPalette(\"/tmp/palette.plx\")",
                                   "vector.ExportPalette(\"/tmp/palette.plx\")", "vector.SetMarkVisibility(3, 0)",
                                   "vector.GetMarkVisibility(3, out)", "vector.GetMarkVisibility(4, null)",
                                   "vector.SetObjectVisibility(5, 0)", "vector.GetObjectVisibility(5, out)",
                                   "vector.SetObjectColor(30, 255)", "vector.GetObjectColor(30, out)",
                                   "cache.ContinueCaching()", "plot.HasScale(1, 2, 12500, out)"));

  // Unlike GetMarkVisibility, these two check the out pointer in the window, so the log stays
  // empty.
  calls().clear();
  EXPECT_EQ(window->GetObjectColor(30, nullptr), E_POINTER);
  EXPECT_EQ(window->HasScale(1, 2, 12500, nullptr), E_POINTER);
  EXPECT_THAT(calls(), IsEmpty());
}

// A font goes in and out as IDispatch, while the window needs IFontDisp from it. NULL is a valid
// argument to SetNoteFont and reaches the vector object as null, whereas an object without
// IFontDisp is refused.
TEST_F(Fixture, NoteFontsTravelAsDispatchObjects) {
  com::ComPtr<IDispatch> font;
  ASSERT_EQ(window->GetNoteFont(2, font.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_TRUE(font);
  EXPECT_TRUE(com::QueryTo<IFontDisp>(font.Get()));
  ASSERT_EQ(window->SetNoteFont(7, font.Get()), S_OK);
  com::ComPtr<IDispatch> again;
  ASSERT_EQ(window->GetNoteFont(7, again.ReleaseAndGetAddressOf()), S_OK);
  // COM promises a stable pointer only for IUnknown, so both fonts are queried for it before they
  // are compared; two IDispatch pointers to one object may differ.
  EXPECT_EQ(com::QueryTo<IUnknown>(again.Get()).Get(), com::QueryTo<IUnknown>(font.Get()).Get());
  EXPECT_EQ(window->SetNoteFont(8, nullptr), S_OK);
  EXPECT_THAT(calls(), ElementsAre("vector.GetNoteFont(2, out)", "vector.SetNoteFont(7, object)",
                                   "vector.GetNoteFont(7, out)", "vector.SetNoteFont(8, null)"));
  // Something that is no font is refused before the vector object.
  EXPECT_EQ(window->SetNoteFont(9, static_cast<IDispatch*>(static_cast<ITarkelMapWindow*>(window.Get()))),
            E_NOINTERFACE);
}

TEST_F(Fixture, MembersOnlyTheMainMapHasAnswerNotImplemented) {
  // The out pointers are real ones, so E_NOTIMPL cannot be mistaken for the answer to a NULL
  // argument.
  LONG a = 0, b = 0, c = 0, d = 0;
  com::ComPtr<IUnknown> print;
  automation::Bstr name;
  EXPECT_EQ(window->GetMapRange(&a, &b, &c, &d), E_NOTIMPL);
  EXPECT_EQ(window->get_Print(print.ReleaseAndGetAddressOf()), E_NOTIMPL);
  EXPECT_EQ(window->GetLandName(name.ReleaseAndGetAddressOf()), E_NOTIMPL);
  EXPECT_EQ(window->RequestLandName(1, 2, 3), E_NOTIMPL);
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(Fixture, ViewRangeIsTheBodyRectangle) {
  // Four different edges and an origin off zero show swapped fields, and also a range given as a
  // size: this one would then be 656 by 440.
  window->body = RECT{4, 30, 660, 470};
  RECT view{};
  EXPECT_EQ(window->GetViewRange(&view), S_OK);
  EXPECT_EQ(view.left, 4);
  EXPECT_EQ(view.top, 30);
  EXPECT_EQ(view.right, 660);
  EXPECT_EQ(view.bottom, 470);
  EXPECT_EQ(window->GetViewRange(nullptr), E_POINTER);
}

TEST_F(Fixture, PixelConversionsGiveLongsInVariants) {
  engine.plot->longitude = 1000000;
  engine.plot->latitude = 500000;
  VARIANT longitude, latitude;
  VariantInit(&longitude);
  VariantInit(&latitude);
  // At 1:12,500 a pixel is 125 units. Pixel (110, 40) lies 10 right of and 10 above (100, 50), and
  // since latitude grows upward while y grows downward, both offsets are +1250. The second half
  // converts the result back to the same pixel.
  ASSERT_EQ(window->GetMapPoint(110, 40, 12500, &longitude, &latitude), S_OK);
  EXPECT_EQ(longitude.vt, VT_I4);
  EXPECT_EQ(longitude.lVal, 1000000 + 10 * 125);
  EXPECT_EQ(latitude.vt, VT_I4);
  EXPECT_EQ(latitude.lVal, 500000 + 10 * 125);

  VARIANT x, y;
  ASSERT_EQ(window->GetViewPoint(1000000 + 10 * 125, 500000 + 10 * 125, 12500, &x, &y), S_OK);
  EXPECT_EQ(x.vt, VT_I4);
  EXPECT_EQ(x.lVal, 110);
  EXPECT_EQ(y.lVal, 40);
  EXPECT_THAT(calls(), ElementsAre("plot.GetMapPoint(110, 40, 12500)", "plot.GetViewPoint(1001250, 501250, 12500)"));
}

// Whatever way the plot control fails, the window answers S_FALSE, which is a success code. A
// caller testing only for failure would go on to read the variants, so they must be VT_EMPTY
// instead of holding their old 77 and 88.
TEST_F(Fixture, AFailedPixelConversionLeavesBothVariantsEmptyNeverStale) {
  for (HRESULT failure : {S_FALSE, E_INVALIDARG, kEngineFailure}) {
    SCOPED_TRACE(failure);
    VARIANT first, second;
    first.vt = VT_I4;
    first.lVal = 77;
    second.vt = VT_I4;
    second.lVal = 88;
    engine.plot->conversion_results = {failure};
    EXPECT_EQ(window->GetMapPoint(1, 2, 12500, &first, &second), S_FALSE);
    EXPECT_EQ(first.vt, VT_EMPTY);
    EXPECT_EQ(second.vt, VT_EMPTY);

    // The fake's list of results is filled again before the second conversion, so that this one
    // fails too and does not depend on what the first left over.
    engine.plot->conversion_results = {failure};
    first.vt = VT_I4;
    second.vt = VT_I4;
    EXPECT_EQ(window->GetViewPoint(1, 2, 12500, &first, &second), S_FALSE);
    EXPECT_EQ(first.vt, VT_EMPTY);
    EXPECT_EQ(second.vt, VT_EMPTY);
  }
  VARIANT one;
  EXPECT_EQ(window->GetMapPoint(1, 2, 12500, &one, nullptr), E_POINTER);
  EXPECT_EQ(window->GetViewPoint(1, 2, 12500, nullptr, &one), E_POINTER);
}

// An ITarkelMapWindowEvents sink recording how each event was invoked.
class EventSink : public com::Object<IDispatch> {
 public:
  // A flat copy of what Invoke was given, since the parameters belong to the caller and are not
  // kept after the call returns.
  struct Call {
    DISPID dispid;
    LCID lcid;
    WORD flags;
    VARTYPE type;
    LONG value;
    UINT named;
  };
  // Holds the log by plain pointer, so the vector must outlive the sink. The id tells two sinks
  // apart in the shared log.
  explicit EventSink(std::vector<std::pair<int, Call>>* log, int id) : log_(log), id_(id) {}
  HRESULT GetTypeInfoCount(UINT* count) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    Call call{id, lcid, flags, VT_EMPTY, 0, params->cNamedArgs};
    // With any other number of arguments the record keeps VT_EMPTY and 0, so the test's type check
    // fails without reading past the array.
    if (params->cArgs == 1) {
      call.type = params->rgvarg[0].vt;
      call.value = params->rgvarg[0].lVal;
    }
    log_->push_back({id_, call});
    return E_FAIL;  // ignored by the window
  }

 protected:
  // The events are a dispatch-only interface, so the IDispatch pointer serves for its id as well.
  // Advise needs this to accept the sink, and the reference added here belongs to whoever asked.
  HRESULT QueryOther(REFIID riid, void** ppv) override {
    if (riid != DIID_ITarkelMapWindowEvents) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

 private:
  std::vector<std::pair<int, Call>>* log_;
  int id_;
};

TEST_F(Fixture, AFoundScaleMaskIsFiredToEverySinkInAdviseOrder) {
  std::vector<std::pair<int, EventSink::Call>> fired;
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(window->FindConnectionPoint(DIID_ITarkelMapWindowEvents, point.ReleaseAndGetAddressOf()), S_OK);
  DWORD first = 0, second = 0;
  // The temporary pointer goes at the end of the statement; from then on the connection point's
  // reference keeps the sink alive until Unadvise. The log is declared first, so it is still there
  // when the sinks are called.
  ASSERT_EQ(point->Advise(com::Make<EventSink>(&fired, 1).Get(), &first), S_OK);
  ASSERT_EQ(point->Advise(com::Make<EventSink>(&fired, 2).Get(), &second), S_OK);

  engine.plot->scale_mask = 0x1FF0;
  // Both sinks answer E_FAIL, yet the second is still called and the request returns S_OK, so a
  // failing sink neither stops the round nor changes the result.
  EXPECT_EQ(window->RequestScaleMask(139, 35), S_OK);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].first, 1);
  EXPECT_EQ(fired[1].first, 2);
  const EventSink::Call& call = fired[0].second;
  EXPECT_EQ(call.dispid, 1);
  EXPECT_EQ(call.lcid, 0x0400u);
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_EQ(call.type, VT_I4);
  EXPECT_EQ(call.value, 0x1FF0);
  EXPECT_EQ(call.named, 0u);

  fired.clear();
  // When the plot control finds no mask, its result goes back to the caller and no event is fired.
  engine.plot->result = E_NOTIMPL;
  EXPECT_EQ(window->RequestScaleMask(139, 35), E_NOTIMPL);
  EXPECT_THAT(fired, IsEmpty());
  point->Unadvise(first);
  point->Unadvise(second);
}

TEST(MapWindowFrame, AttachingAdvisesBothListenersAndDetachingLeavesThem) {
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<TestMapWindow> window = com::Make<TestMapWindow>();
  ASSERT_EQ(window->AttachFrame(frame->site()), S_OK);
  EXPECT_EQ(frame->ApplicationListenerCount(), 1u);
  EXPECT_EQ(frame->WindowListenerCount(), 1u);
  EXPECT_EQ(window->DetachFrame(), S_OK);
  EXPECT_EQ(frame->ApplicationListenerCount(), 0u);
  EXPECT_EQ(frame->WindowListenerCount(), 0u);

  // A second frame sited without a detach in between takes the listeners
  // over; so does a site that is none.
  com::ComPtr<zn_fakes::FakeFrame> second = com::Make<zn_fakes::FakeFrame>();
  ASSERT_EQ(window->AttachFrame(frame->site()), S_OK);
  ASSERT_EQ(window->AttachFrame(second->site()), S_OK);
  EXPECT_EQ(frame->ApplicationListenerCount() + frame->WindowListenerCount(), 0u);
  EXPECT_EQ(second->ApplicationListenerCount(), 1u);
  EXPECT_EQ(second->WindowListenerCount(), 1u);

  // A site that is no connection point container.
  zn_fakes::FakeMapEngine engine;
  // The attach fails, but the listeners on the previous frame are already gone by then. The detach
  // that follows has nothing left to leave and still answers S_OK.
  EXPECT_EQ(window->AttachFrame(static_cast<IVectorAccessCtrl*>(engine.vector.Get())), E_FAIL);
  EXPECT_EQ(second->ApplicationListenerCount() + second->WindowListenerCount(), 0u);
  EXPECT_EQ(window->DetachFrame(), S_OK);
}

// Two windows: the framed one at 1:100,000 shows 200 x 100 pixels of 1,000
// units each; the drawing one at 1:12,500 (125 units a pixel) has the body
// 0, 0 - 400, 300, centred on the same position unless a test moves it.
struct FrameFixture : ::testing::Test {
  // The framed body starts at (10, 20) instead of the origin, so a conversion that used only its
  // width and height would miss. The drawing plot's scale is not set here and stays at the fake's
  // own.
  FrameFixture() {
    framed->Use(framed_engine);
    drawing->Use(drawing_engine);
    framed_engine.plot->real_scale = 100000;
    framed->body = RECT{10, 20, 210, 120};
    drawing->body = RECT{0, 0, 400, 300};
    for (auto* plot : {framed_engine.plot.Get(), drawing_engine.plot.Get()}) {
      plot->longitude = 10000000;
      plot->latitude = 5000000;
    }
  }
  std::optional<RECT> Frame(map_window::FrameCentre centre = map_window::FrameCentre::kAsShown) {
    return map_window::ViewFrameRect(framed.Get(), drawing.Get(), centre);
  }

  zn_fakes::FakeMapEngine framed_engine, drawing_engine;
  com::ComPtr<TestMapWindow> framed = com::Make<TestMapWindow>();
  com::ComPtr<TestMapWindow> drawing = com::Make<TestMapWindow>();
};

// Traced for the left edge: pixel 10 is 100 pixels west of the framed middle, so 10000000 - 100000
// = 9900000, which is 800 pixels west of 200 in the drawing window, giving -600. The frame is
// -600, -250 to 1000, 550 and is not clipped to the body.
TEST_F(FrameFixture, TheFramedViewsCornersBecomeTheDrawingWindowsPixels) {
  const std::optional<RECT> frame = Frame();
  ASSERT_TRUE(frame);
  // 200 x 100 pixels of 1,000 units are 1,600 x 800 pixels of 125 units,
  // centred at (200, 150).
  EXPECT_EQ(frame->left, 200 - 800);
  EXPECT_EQ(frame->right, 200 + 800);
  EXPECT_EQ(frame->top, 150 - 400);
  EXPECT_EQ(frame->bottom, 150 + 400);
  // Lower-left first, then upper-right, each at its own window's scale.
  EXPECT_THAT(framed_engine.log->calls,
              ::testing::IsSupersetOf({"plot.GetMapPoint(10, 120, 100000)", "plot.GetMapPoint(210, 20, 100000)"}));
  // Further plot calls may be logged as well, so these checks only ask that the corner conversions
  // are among them.
  EXPECT_THAT(drawing_engine.log->calls, ::testing::IsSupersetOf({"plot.GetViewPoint(9900000, 4950000, 12500)",
                                                                  "plot.GetViewPoint(10100000, 5050000, 12500)"}));
}

TEST_F(FrameFixture, TheFrameCanBeCentredOnTheDrawingWindowsCentre) {
  // As shown, the frame moves 100 pixels west, to a left edge of -700. Centred, it returns to -600
  // with its width of 1600 unchanged, so the option moves the frame and does not resize it.
  drawing_engine.plot->longitude += 12500;  // 100 pixels east of the framed centre
  const std::optional<RECT> as_shown = Frame(map_window::FrameCentre::kAsShown);
  const std::optional<RECT> centred = Frame(map_window::FrameCentre::kOnDrawingMap);
  ASSERT_TRUE(as_shown && centred);
  EXPECT_EQ(as_shown->left, 200 - 800 - 100);
  EXPECT_EQ(centred->left, 200 - 800);
  EXPECT_EQ(centred->right - centred->left, as_shown->right - as_shown->left);
}

TEST_F(FrameFixture, NoFrameUnlessAllFourConversionsSucceed) {
  for (int failing = 0; failing < 4; ++failing) {
    for (HRESULT failure : {S_FALSE, E_INVALIDARG}) {
      // Numbers 0 and 1 fail the first or second corner in the framed engine, 2 and 3 the same in
      // the drawing engine. For 3, 3 % 2 = 1 gives the drawing engine S_OK and then the failure.
      // The other engine's list is cleared so nothing from an earlier round counts.
      std::vector<HRESULT> results(2, S_OK);
      results[failing % 2] = failure;
      (failing < 2 ? framed_engine : drawing_engine).plot->conversion_results = results;
      (failing < 2 ? drawing_engine : framed_engine).plot->conversion_results.clear();
      EXPECT_FALSE(Frame()) << "conversion " << failing << " answering " << failure;
    }
  }
  framed_engine.plot->conversion_results.clear();
  drawing_engine.plot->conversion_results.clear();
  // Shows that the frame comes back once the failures are lifted, so the refusals above were due
  // to them.
  EXPECT_TRUE(Frame());
  framed->DropEngine();
  EXPECT_FALSE(Frame());
}

TEST(ViewFrame, IsAOnePixelOutlineInsideTheRectangleInItsColour) {
  constexpr int kSize = 8;
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSize, kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  // Bitmap, DC and selection are declared in this order so that they end in reverse: GDI should
  // not be asked to delete a bitmap while it is still selected into a DC.
  gdi::ScopedObject bitmap(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(bits);
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  gdi::ScopedSelection selection(dc.get(), bitmap.get());
  // The right and bottom edges are exclusive: the outline covers columns 1 to 5 and rows 2 to 6,
  // and leaves the inside as it was.
  map_window::DrawViewFrame(dc.get(), RECT{1, 2, 6, 7});

  const auto* pixels = static_cast<const uint32_t*>(bits);
  std::string picture;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // The mask drops the unused top byte. A 32-bit pixel holds red above green above blue, so
      // 0xC5003F is red C5 and blue 3F, the reverse of the byte order in a COLORREF. Any other
      // colour becomes a question mark and shows up in the picture.
      const uint32_t p = pixels[(kSize - 1 - y) * kSize + x] & 0xFFFFFF;  // bottom-up rows
      picture += p == 0 ? '.' : p == 0xC5003F ? '#' : '?';
    }
    picture += '\n';
  }
  EXPECT_EQ(picture,
            "........\n"
            "........\n"
            ".#####..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#####..\n"
            "........\n");
}

}  // namespace
