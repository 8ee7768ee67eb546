// The main map window sited on a fake frame, its engine chain made of
// stand-ins registered under the engine's class identifiers: the order in
// which the window builds, uses and takes down its chain, and what it asks
// of the frame.
#include <FenricLoaderProxy/FenricLoaderProxy.h>

#include <automation/bstr.h>
#include <gdi/bitmap.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <gdi/resource.h>
#include <registry/registry.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>
#include <zn_fakes/counting_skin.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_map_engine.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/recording_sink.h>
#include <zn_testing/temp_root.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_glyph.h"
#include "main_map_window.h"

namespace tarkel_main_map {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Component = zn_fakes::FakeFrame::Component;

// Answers the version alone; the other properties return E_NOTIMPL, so a test that needs one of
// them has to give it a value here first.
class ProductInfo : public com::Object<automation::DualImpl<IZORProductInfo>> {
 public:
  HRESULT get_AppName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Copyright(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_LargeIcon(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_SmallIcon(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Version(BSTR* pVal) override { return automation::CopyTextOut(u"3, 1, 0, 7", pVal); }
  HRESULT get_Build(BSTR*) override { return E_NOTIMPL; }
};

// Both paths come back in the creation log: the data folder as the argument of
// cache.put_CacheFolder, the palettes folder as the start of the path given to
// vector.ImportPalette.
class UserFolder : public com::Object<zn_fakes::IZORUserFolderStub> {
 public:
  HRESULT get_DataFolder(BSTR* pVal) override { return automation::CopyTextOut(u"/user/Data", pVal); }
  HRESULT get_PalettesFolder(BSTR* pVal) override { return automation::CopyTextOut(u"/user/Palettes", pVal); }
};

// The palette name is joined to the palettes folder and an extension: "Standard" becomes
// "/user/Palettes/Standard.plx" in the creation log. The print map imports another palette than
// the one named here.
class UserProfile : public com::Object<zn_fakes::IZORUserProfileStub> {
 public:
  HRESULT get_LGage(VARIANT_BOOL* pVal) override { return Answer(VARIANT_TRUE, pVal); }
  HRESULT get_CenterMark(VARIANT_BOOL* pVal) override { return Answer(VARIANT_TRUE, pVal); }
  HRESULT get_Division(VARIANT_BOOL* pVal) override { return Answer(division, pVal); }
  HRESULT get_Palette(BSTR* pVal) override { return automation::CopyTextOut(u"Standard", pVal); }
  VARIANT_BOOL division = VARIANT_TRUE;

 private:
  static HRESULT Answer(VARIANT_BOOL value, VARIANT_BOOL* out) {
    *out = value;
    return S_OK;
  }
};

// Starts logged out, which is why a fresh window sets the loader's network connection to 0. The
// key is what the tests expect as the network password after a login.
class Login : public com::Object<automation::DualImpl<IZELRivurudev>> {
 public:
  HRESULT get_bLoginStatus(VARIANT_BOOL* pVal) override {
    *pVal = logged_in;
    return S_OK;
  }
  HRESULT get_TempKey(BSTR* pVal) override { return automation::CopyTextOut(u"temporary-key", pVal); }
  VARIANT_BOOL logged_in = VARIANT_FALSE;
};

// Kept in the order in which the window sets them, since the creation test compares its log entry
// by entry. The print map sets only the first of them.
const std::string kBuiltInUrls[] = {
    "vector.put_MapURL(\"https://localhost/cgi-bin/zendra/GetDisp.cgi?\")",
    "vector.put_ScaleURL(\"https://localhost/cgi-bin/zendra/GetScaleMask.cgi?\")",
    "vector.put_DivisionURL(\"https://localhost/cgi-bin/zendra/GetLandName.cgi?\")",
};

class MainMapTest : public ::testing::Test {
 protected:
  // The components are in place before any test sites the window. A test that needs another one,
  // such as a skin manager, adds it before it calls CreateWindow.
  MainMapTest() {
    frame_->SetComponent(Component::ProductInfo, product_->GetUnknown());
    frame_->SetComponent(Component::UserFolder, folder_->GetUnknown());
    frame_->SetComponent(Component::UserProfile, profile_->GetUnknown());
    frame_->SetComponent(Component::Rivurudev, login_->GetUnknown());
  }
  ~MainMapTest() override {
    if (map_->window()) frame_->Destroy(automation::Bstr(u"TarkelMainMap").Get());
    map_->SetSite(nullptr);
  }

  // The frame sites the window and asks for it, as at start-up.
  void CreateWindow() {
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_EQ(map_->SetSite(frame_->site()), S_OK);
    frame_->Create(automation::Bstr(u"TarkelMainMap").Get(), 0);
    ASSERT_TRUE(IsWindow(map_->window()));
  }

  // Runs the window's messages until the map data update check has answered.
  static void RunUntilUpdateChecked() {
    // GetMessageW blocks until something arrives, so the wait needs no polling. A quit message (0)
    // or an error (-1) ends the loop as well, without an answer from the check.
    MSG message;
    while (GetMessageW(&message, 0, 0, 0) > 0) {
      DispatchMessageW(&message);
      // Compared only after the dispatch, so the window has already handled the answer when the
      // caller reads the logs.
      if (message.message == WM_MAP_UPDATECHECKED) return;
    }
  }

  // Runs the messages the window has posted to itself.
  static void RunPosted() {
    // PeekMessageW returns at once on an empty queue, so this never waits. Messages posted by a
    // handler during the loop are dispatched too.
    MSG message;
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  // What the window did to its engine: the calls that change something (the
  // reads left out), a drawing without its window and DC handles.
  std::vector<std::string> Log() const {
    // Filters a copy; the raw list stays in engine_.log->calls for tests that look for a call by
    // its full text. Window and DC handles differ from run to run, so a drawing is cut down to its
    // bounds to be comparable.
    std::vector<std::string> calls;
    for (const std::string& call : engine_.log->calls) {
      if (call.find(".get_") != std::string::npos) continue;
      calls.push_back(call.starts_with("plot.MapDraw(") ? "plot.MapDraw" + BoundsOf(call) : call);
    }
    return calls;
  }
  // "(left, top, right, bottom)" of a logged MapDraw.
  static std::string BoundsOf(const std::string& call) {
    // Skips two arguments by finding the second separator. In "plot.MapDraw(7, 9, 0, 0, 640, 480)"
    // the first ", " is at 14, the search goes on from 16 and finds the next at 17, and the text
    // from 19 gives "(0, 0, 640, 480)". The closing bracket comes from the call itself.
    size_t at = call.find(", ", call.find(", ") + 2);
    return "(" + call.substr(at + 2);
  }
  // Empties the engine's and the frame's lists together, so that later expectations cover only
  // what the test does from here on.
  void ClearLogs() {
    engine_.log->calls.clear();
    frame_->ClearCalls();
  }

  zn_testing::ScopedRegistryRoot registry_;
  zn_fakes::FakeMapEngine engine_;
  zn_fakes::FakeEngineClasses engine_classes_{&engine_};
  // Writes into the engine's own log, so overlay control calls and map calls form one sequence
  // whose order can be checked.
  FakeGlyphClass glyph_class_{engine_.log};
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<ProductInfo> product_ = com::Make<ProductInfo>();
  com::ComPtr<UserFolder> folder_ = com::Make<UserFolder>();
  com::ComPtr<UserProfile> profile_ = com::Make<UserProfile>();
  com::ComPtr<Login> login_ = com::Make<Login>();
  com::ComPtr<MainMapWindow> map_ = com::Make<MainMapWindow>(ResourceModuleAt(MAIN_MAP_RESOURCES));
};

TEST_F(MainMapTest, CreatingTheWindowBuildsTheEngineChainInOrder) {
  CreateWindow();
  // The overlay control is created first but initialised only after the vector map and the plot
  // control are sited and the scale is set. Nobody is logged in, so the loader is told to stay
  // offline before the cache and network settings follow.
  std::vector<std::string> expected = {
      "glyph.Created",          "vector.SetSite(object)", "plot.SetSite(object)", "plot.put_RealScale(12500)",
      "plot.put_CenterMark(0)", "glyph.Init(object)",
  };
  expected.insert(expected.end(), std::begin(kBuiltInUrls), std::end(kBuiltInUrls));
  expected.insert(expected.end(), {
                                      "vector.put_MapStyle(1)",
                                      "loader.put_NetworkConnect(0)",
                                      "loader.GetCacheSite(out)",
                                      "loader.GetINetSite(out)",
                                      "cache.put_CacheFolder(\"/user/Data\")",
                                      "cache.put_StockDiskSize(50)",
                                      "net.put_RequestTimeOut(100)",
                                      "net.put_ServerPort(443)",
                                      "vector.ImportPalette(\"/user/Palettes/Standard.plx\")",
                                      "vector.SetObjectColor(30, 255)",
                                  });
  EXPECT_THAT(Log(), ElementsAreArray(expected));
  // The web map adapter's relay first, then the window's own overlays.
  EXPECT_EQ(engine_.plot->EventSinkCount(), 2u);
  // Destroying the window has to bring this count and the plot control's back to 0, which the
  // destroy test checks.
  EXPECT_EQ(engine_.cache->EventSinkCount(), 1u);
}

TEST_F(MainMapTest, TheWindowIsCreatedHiddenWithItsButtons) {
  CreateWindow();
  const HWND window = map_->window();
  EXPECT_FALSE(IsWindowVisible(window));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 168);
  EXPECT_EQ(rect.top, 8);
  EXPECT_EQ(rect.right - rect.left, 672);
  EXPECT_EQ(rect.bottom - rect.top, 480);
  char16_t text[64];
  GetClassNameW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"ZendraNet");
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"Velmora ZendraNet");
  // No skin is loaded: the window has a frame of its own.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  const std::pair<int, const char16_t*> buttons[] = {
      {1000, u"SKINTOGGLEBUTTON2"}, {1001, u"SKINBUTTON"}, {1002, u"SKINBUTTON"}, {1003, u"SKINBUTTON"}};
  for (const auto& [id, window_class] : buttons) {
    const HWND button = GetDlgItem(window, id);
    ASSERT_TRUE(button) << id;
    GetClassNameW(button, text, 64);
    EXPECT_EQ(std::u16string(text), window_class);
    // 0x40000000 (WS_CHILD) + 0x10000000 (WS_VISIBLE) + 0x0B (BS_OWNERDRAW): the buttons draw
    // themselves and carry no other style bit.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)), 0x5000000Bu);
  }
  // The product icon in both sizes.
  for (const WPARAM size : {ICON_SMALL, ICON_BIG}) {
    // GetIconInfo hands out new bitmaps that the caller owns, so both are deleted below; the icon
    // itself stays the window's.
    ICONINFO icon{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(SendMessageW(window, WM_GETICON, size, 0)), &icon)) << size;
    BITMAP mask{};
    GetObject(icon.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, size == ICON_BIG ? 32 : 16);
    DeleteObject(icon.hbmMask);
    DeleteObject(icon.hbmColor);
  }
  LONG handle = 0;
  EXPECT_EQ(map_->GetWindowHandle(&handle), S_OK);
  EXPECT_EQ(static_cast<HWND>(handle), window);

  frame_->Show(automation::Bstr(u"TarkelMainMap").Get());
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(MainMapTest, TheFirstFailedCreationEndsTheChain) {
  // Has to be set before the window exists, because the chain is built during its creation. The
  // log then lacks even "glyph.Created", so the loader is made ahead of the overlay control and
  // nothing is tried after it fails.
  engine_classes_.FailCreation(CLSID_LoaderProxy, E_OUTOFMEMORY);
  CreateWindow();
  EXPECT_THAT(Log(), IsEmpty());
  // The window lives on without a whole chain; listener calls do not reach
  // the missing parts.
  ClearLogs();
  map_->OnCompletedRivurudev(VARIANT_TRUE);
  map_->ChangedDisp();
  RunPosted();
  EXPECT_THAT(Log(), ::testing::Not(::testing::Contains(::testing::HasSubstr("loader."))));
}

TEST_F(MainMapTest, AScaleTheMapShowsAlreadyChangesNothing) {
  CreateWindow();
  ClearLogs();
  // 12500 is the scale the window gave the plot control at creation, so the call finds nothing to
  // change: no drawing, and no question to the frame.
  map_->ChangedRealScale(12500);
  EXPECT_THAT(Log(), IsEmpty());
  EXPECT_THAT(frame_->calls(), IsEmpty());
}

TEST_F(MainMapTest, ANewScaleIsSetAndTheNestedBroadcastStopsAtTheWindow) {
  CreateWindow();
  ClearLogs();
  frame_->SetRealScale(25000);
  // The first entry is the test's own call, the second the window asking the frame in response.
  // The broadcast nested in that finds the scale already set, which is why the plot control gets
  // it only once.
  EXPECT_THAT(frame_->calls(), ElementsAre("SetRealScale(25000)", "SetRealScale(25000)"));
  EXPECT_THAT(Log(), ElementsAre("plot.put_RealScale(25000)", "plot.MapDraw(0, 0, 0, 0)"));
}

TEST_F(MainMapTest, ALogoutGoesOfflineAtOnceAndForgetsTheCredentials) {
  CreateWindow();
  ClearLogs();
  map_->OnCompletedRivurudev(VARIANT_FALSE);
  // No message loop runs in this test, so all three calls happen inside the notification itself,
  // with the connection cut before the credentials are emptied.
  EXPECT_THAT(Log(), ElementsAre("loader.put_NetworkConnect(0)", "net.put_UserName(\"\")", "net.put_Password(\"\")"));
}

TEST_F(MainMapTest, ALoginGoesOnlineOnlyOnceTheUpdateCheckHasAnswered) {
  CreateWindow();
  ClearLogs();
  login_->logged_in = VARIANT_TRUE;
  map_->OnCompletedRivurudev(VARIANT_TRUE);
  // The credentials are set straight away, but put_NetworkConnect must not appear yet; it belongs
  // to the answer of the update check.
  EXPECT_THAT(Log(), ElementsAre("net.put_UserName(\"ZendraNet\")", "net.put_Password(\"temporary-key\")"));
  ClearLogs();
  RunUntilUpdateChecked();
  // -1 is VARIANT_TRUE. The reload comes after the connection is on and before the drawing. The
  // bounds are all 0 because the body is empty without a skin.
  EXPECT_THAT(Log(), ElementsAre("loader.put_NetworkConnect(-1)", "plot.Reload()", "plot.MapDraw(0, 0, 0, 0)"));
}

TEST_F(MainMapTest, ALogoutBeforeTheUpdateCheckAnswersKeepsTheMapOffline) {
  CreateWindow();
  login_->logged_in = VARIANT_TRUE;
  map_->OnCompletedRivurudev(VARIANT_TRUE);
  login_->logged_in = VARIANT_FALSE;
  map_->OnCompletedRivurudev(VARIANT_FALSE);
  // Drops the calls of the login and the logout, so what is left would come from the late answer
  // alone. The check begun by the login still answers, and that answer must not put the map
  // online.
  ClearLogs();
  RunUntilUpdateChecked();
  EXPECT_THAT(Log(), IsEmpty());
}

// The cache's warning reaches the map window's own event sinks (pages
// listen there), and caching goes on.
TEST_F(MainMapTest, TheCacheWarningIsFiredToTheWindowsSinks) {
  CreateWindow();
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(com::QueryTo<IConnectionPointContainer>(map_.Get())
                ->FindConnectionPoint(ITarkelMapWindowEvents::iid, point.GetAddressOf()),
            S_OK);
  auto sink = com::Make<zn_testing::RecordingSink>(ITarkelMapWindowEvents::iid);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  ClearLogs();
  EXPECT_EQ(map_->OnBeforeOverflow(), S_OK);
  // An ASSERT, because the next line reads the first event and would go past the end of an empty
  // list.
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].dispid, 3);
  EXPECT_THAT(Log(), ElementsAre("cache.ContinueCaching()"));
  point->Unadvise(cookie);
}

TEST_F(MainMapTest, DestroyingTheWindowTakesTheChainDownInOrder) {
  CreateWindow();
  ClearLogs();
  frame_->Destroy(automation::Bstr(u"TarkelMainMap").Get());
  EXPECT_FALSE(map_->window());
  // The reverse of the building order: the overlay control lets go first, then the plot control,
  // then the vector map under it.
  EXPECT_THAT(Log(), ElementsAre("glyph.DeInit()", "plot.SetSite(null)", "vector.SetSite(null)"));
  EXPECT_EQ(engine_.plot->EventSinkCount(), 0u);
  EXPECT_EQ(engine_.cache->EventSinkCount(), 0u);
  // The listeners stay advised until the frame leaves; what reaches them
  // now touches nothing.
  ClearLogs();
  frame_->SetPosition(1, 2);
  frame_->SetRealScale(50000);
  frame_->SetDisp();
  frame_->CompletedRivurudev(VARIANT_FALSE);
  frame_->Show(automation::Bstr(u"TarkelSubMap").Get());
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(MainMapTest, TheWindowButtons) {
  CreateWindow();
  const HWND window = map_->window();
  ClearLogs();
  SendMessageW(window, WM_COMMAND, kMinimizeButton, 0);
  EXPECT_THAT(frame_->calls(), ElementsAre("Minimize()"));
  ClearLogs();
  SendMessageW(window, WM_COMMAND, kCloseButton, 0);
  // Minimize is expected as soon as SendMessageW returns; the close request is looked for only
  // after the queued messages have run.
  RunPosted();
  EXPECT_THAT(frame_->calls(), ElementsAre("Quit()"));

  SendMessageW(window, WM_COMMAND, kMaximizeButton, 0);
  EXPECT_TRUE(IsZoomed(window));
  // The same command again: the button toggles, so it restores a maximized window.
  SendMessageW(window, WM_COMMAND, kMaximizeButton, 0);
  EXPECT_FALSE(IsZoomed(window));
}

// The window's button windows, in order.
std::vector<HWND> Buttons(HWND window) {
  // A fixed order lets two results be compared element by element, which shows that the window
  // handles themselves are unchanged. A missing button gives 0.
  std::vector<HWND> buttons;
  for (const int id : {kMaximizeButton, kMinimizeButton, kCloseButton, kHelpButton})
    buttons.push_back(GetDlgItem(window, id));
  return buttons;
}

// A second frame taking over while the window exists: the skin window, the
// four buttons and the three labels leave the first frame's skin for the
// second's, which lays the window out; the button windows stay as they were
// and answer to the new frame. Leaving a frame leaves its skin, and a window
// made again after a destroy has its controls again.
TEST_F(MainMapTest, AFrameTakingOverMovesTheSkinnedPartsToItsSkin) {
  constexpr size_t kSkinned = 1 + 4 + 3;
  auto first_skin = com::Make<zn_fakes::CountingSkin>();
  frame_->SetComponent(Component::SkinManager, first_skin->GetUnknown());
  CreateWindow();
  const HWND window = map_->window();
  EXPECT_EQ(first_skin->advised(), kSkinned);
  const std::vector<HWND> buttons = Buttons(window);

  auto second_frame = com::Make<zn_fakes::FakeFrame>();
  auto second_skin = com::Make<zn_fakes::CountingSkin>();
  second_frame->SetComponent(Component::SkinManager, second_skin->GetUnknown());
  // Sited on the second frame without a SetSite(nullptr) in between, so SetSite itself has to
  // leave the first frame and its skin.
  ASSERT_EQ(map_->SetSite(second_frame->site()), S_OK);
  EXPECT_EQ(first_skin->advised(), 0u);
  EXPECT_EQ(second_skin->advised(), kSkinned);
  EXPECT_THAT(second_skin->resized(), ElementsAre(u"MainWindow"));
  EXPECT_EQ(Buttons(window), buttons);
  EXPECT_EQ(frame_->ApplicationListenerCount(), 0u);
  SendMessageW(window, WM_COMMAND, kMinimizeButton, 0);
  EXPECT_THAT(second_frame->calls(), Contains("Minimize()"));

  ASSERT_EQ(map_->SetSite(nullptr), S_OK);
  EXPECT_EQ(second_skin->advised(), 0u);
  EXPECT_EQ(Buttons(window), buttons);

  ASSERT_EQ(map_->SetSite(frame_->site()), S_OK);
  frame_->Destroy(automation::Bstr(u"TarkelMainMap").Get());
  // Of the 8 parts the 4 buttons and 3 labels leave with the window. The skin window stays advised
  // while the window object is sited, and the next creation brings the count back to 8.
  EXPECT_EQ(first_skin->advised(), 1u) << "the skin window only";
  frame_->Create(automation::Bstr(u"TarkelMainMap").Get(), 0);
  EXPECT_EQ(first_skin->advised(), kSkinned);
  for (const HWND button : Buttons(map_->window())) EXPECT_TRUE(IsWindow(button));
}

TEST_F(MainMapTest, InputAsksTheFrame) {
  CreateWindow();
  ClearLogs();
  // The high word is the wheel movement, the low word the keys held: 0x00780000 | 0x0008 =
  // 0x00780008.
  constexpr WPARAM kControlWheelUp = (120 << 16) | 0x0008;  // MK_CONTROL, one notch
  SendMessageW(map_->window(), WM_MOUSEWHEEL, kControlWheelUp, 0);
  EXPECT_THAT(frame_->calls(), ::testing::Contains(::testing::StartsWith("SetRealScale(")));
}

TEST_F(MainMapTest, MaximizeAndRestoreLatchTheToggleButton) {
  CreateWindow();
  const HWND toggle = GetDlgItem(map_->window(), kMaximizeButton);
  // Called directly, without maximizing anything, so the button follows the frame's notification
  // and not the window's real state.
  map_->OnMaximize();
  EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_CHECKED);
  map_->OnRestore();
  EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(MainMapTest, TheMapRangeIsTheBodysCornersAtTheCurrentScale) {
  CreateWindow();
  // 921600 units make a degree, so 139 degrees is 128102400, well within a LONG.
  engine_.plot->longitude = 139 * 921600;
  engine_.plot->latitude = 35 * 921600;
  engine_.plot->real_scale = 25000;
  ClearLogs();
  // Filled with -1 so that an output left unwritten would show.
  LONG range[4] = {-1, -1, -1, -1};
  EXPECT_EQ(map_->GetMapRange(&range[0], &range[1], &range[2], &range[3]), S_OK);
  // Without a skin the body is empty: both corners lie on the centre.
  EXPECT_THAT(range, ElementsAre(139 * 921600, 35 * 921600, 139 * 921600, 35 * 921600));
  EXPECT_THAT(engine_.log->calls, Contains("plot.GetMapPoint(0, 0, 25000)"));

  // A corner the plot control cannot convert reads 0, never what was there.
  engine_.plot->conversion_results = {S_FALSE, S_OK};
  std::fill(std::begin(range), std::end(range), -1);
  EXPECT_EQ(map_->GetMapRange(&range[0], &range[1], &range[2], &range[3]), S_OK);
  EXPECT_THAT(range, ElementsAre(0, 0, 139 * 921600, 35 * 921600));
}

TEST_F(MainMapTest, EachPrintMapIsANewOneSetUpForPaperOnTheWindowsLoader) {
  CreateWindow();
  ClearLogs();
  com::ComPtr<IUnknown> first, second;
  ASSERT_EQ(map_->get_Print(first.GetAddressOf()), S_OK);
  // No loader, cache or network call appears: the print map sits on the loader the window already
  // set up, and only its own vector map is configured.
  EXPECT_THAT(
      Log(),
      ElementsAre("vector.SetSite(object)", "vector.put_MapURL(\"https://localhost/cgi-bin/zendra/GetDisp.cgi?\")",
                  "vector.put_MapStyle(1)", "vector.ImportPalette(\"/user/Palettes/明るい.plx\")",
                  "vector.SetObjectColor(30, 255)", "vector.SetObjectColor(39, 0)", "vector.SetObjectColor(40, 0)",
                  "vector.SetObjectColor(41, 0)", "vector.SetObjectColor(42, 0)", "vector.SetObjectColor(43, 0)",
                  "vector.SetObjectColor(44, 0)"));
  ASSERT_EQ(map_->get_Print(second.GetAddressOf()), S_OK);
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_TRUE(com::QueryTo<IVectorAreaDraw>(first.Get()));
  // Drops the second print map's set-up, so the log shows only what releasing the first one does.
  // The second is still held and adds nothing.
  ClearLogs();
  first.Reset();
  EXPECT_THAT(Log(), ElementsAre("vector.SetSite(null)"));

  // A palette that does not import hands nothing out.
  engine_.vector->result = E_ACCESSDENIED;
  // Starts as a valid pointer, so finding null afterwards proves that the output is cleared on
  // failure.
  IUnknown* failed = map_->GetUnknown();
  EXPECT_EQ(map_->get_Print(&failed), E_ACCESSDENIED);
  EXPECT_EQ(failed, nullptr);
  // The vector map still fails with E_ACCESSDENIED here, so E_POINTER shows that the missing
  // output is reported in preference to the palette's error.
  EXPECT_EQ(map_->get_Print(nullptr), E_POINTER);
}

}  // namespace
}  // namespace tarkel_main_map
