// The sub map component over a fake frame, a fake engine chain created by
// class identifier, and a stand-in main map, with the window layer headless.
#include "sub_map_geometry.h"
#include "sub_map_window.h"

#include <FenricVectorCtrl/FenricVectorCtrl.h>
#include <map_window/cursors.h>
#include <map_window/map_window.h>

#include <automation/bstr.h>
#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/scoped.h>
#include <user/user.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/counting_skin.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/fake_map_engine.h>
#include <zn_testing/temp_root.h>

#include <algorithm>
#include <string>

namespace {

using automation::Bstr;
using tarkel_sub_map::TarkelSubMapWindow;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;
using zn_fakes::FakeFrame;

// Positions are counted in 921,600 units to a degree, so 139 degrees is 128,102,400 and 35 degrees
// is 32,256,000. Both fit a 32-bit LONG, and the numbers expected in the call logs below build on
// them.
constexpr LONG kLongitude = 139 * 921600;
constexpr LONG kLatitude = 35 * 921600;

// The main map as the sub map sees it: a window at (100, 50) whose map area
// is 80 x 40 pixels from (8, 30), on an engine of its own.
class MainMapStandIn : public com::Object<map_window::MapWindow, automation::DualImpl<IWindowHandle>,
                                          com::ConnectionPointContainerImpl> {
 public:
  MainMapStandIn() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = DefWindowProcW;
    info.lpszClassName = u"SubMapTestMainMap";
    RegisterClassExW(&info);
    SetWindow(CreateWindowExW(0, info.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300, 0, 0, 0, nullptr));
    // The plot control is handed over directly rather than created by class identifier, so
    // whatever a test sets on engine.plot is what the main map's view is computed from.
    engine_.plot = engine.plot;
    engine.plot->longitude = kLongitude;
    engine.plot->latitude = kLatitude;
  }
  ~MainMapStandIn() override { DestroyWindow(window_); }

  HWND window() const { return window_; }
  // Window handles are plain integers here, so a static_cast carries them through the LONG of the
  // interface, and Create() below casts back the same way.
  HRESULT GetWindowHandle(LONG* phWnd) override {
    *phWnd = static_cast<LONG>(window_);
    return S_OK;
  }

  // In client coordinates. The popup window has no border, so with the window at (100, 50) the
  // area's corner lies at (108, 80) on the screen, where the first show is expected to put the sub
  // map.
  RECT body{8, 30, 88, 70};
  zn_fakes::FakeMapEngine engine;

 protected:
  const map_window::WindowParameters& parameters() const override { return map_window::kMainMapWindow; }
  RECT BodyRect() override { return body; }
};

// The members are built in the order declared and released in reverse: the engine comes before the
// class registrations that point to it and outlives them, and the sub map goes before its frame
// and the main map.
struct SubMapTest : ::testing::Test {
  SubMapTest() {
    engine.plot->longitude = kLongitude;
    engine.plot->latitude = kLatitude;
    frame->SetComponent(FakeFrame::Component::TarkelMainMap, static_cast<ITarkelMapWindow*>(main_map.Get()));
    EXPECT_EQ(sub_map->SetSite(frame->site()), S_OK);
  }
  // The window goes while the sub map still has its site, and only then is the site taken away.
  // One test has destroyed the window by this time, so the frame's Destroy has to bear a second
  // call.
  ~SubMapTest() override {
    frame->Destroy(Bstr(u"TarkelSubMap").Get());
    sub_map->SetSite(nullptr);
  }

  // Creates the window as the frame does, owned by the main map.
  HWND Create() {
    frame->Create(Bstr(u"TarkelSubMap").Get(), static_cast<UINT>(main_map->window()));
    LONG window = 0;
    sub_map->GetWindowHandle(&window);
    return static_cast<HWND>(window);
  }
  std::vector<std::string>& engine_calls() { return engine.log->calls; }
  // Compares the whole text of a logged call, arguments included, and says nothing of its place in
  // the log.
  bool Called(const std::string& call) const {
    return std::find(frame->calls().begin(), frame->calls().end(), call) != frame->calls().end();
  }

  zn_testing::ScopedRegistryRoot registry;
  zn_fakes::FakeMapEngine engine;
  zn_fakes::FakeEngineClasses classes{&engine};
  com::ComPtr<MainMapStandIn> main_map = com::Make<MainMapStandIn>();
  com::ComPtr<FakeFrame> frame = com::Make<FakeFrame>();
  com::ComPtr<TarkelSubMapWindow> sub_map = com::Make<TarkelSubMapWindow>();
};

TEST(SubMapScale, IsAboutEightTimesTheMainScaleHeldToTheTable) {
  struct Case {
    LONG main;
    LONG sub;
  };
  // Eight times 781 is 6,248, which becomes 6,250, while eight times 5,000 would be 40,000 and the
  // expected scale is 25,000, so the factor is not exact. Main scales of zero or below give the
  // smallest scale, 6,250. INT32_MAX times eight does not fit 32 bits, yet the result must still
  // be the largest scale, 6,400,000.
  for (const Case& c : {Case{781, 6250}, Case{1562, 12500}, Case{12500, 100000}, Case{400000, 3200000},
                        Case{800000, 6400000}, Case{6400000, 6400000}, Case{5000, 25000}, Case{780, 6250},
                        Case{0, 6250}, Case{-12500, 6250}, Case{INT32_MIN, 6250}, Case{INT32_MAX, 6400000}})
    EXPECT_EQ(tarkel_sub_map::SubMapRealScale(c.main), c.sub) << c.main;
}

TEST(SubMapPlacement, KeepsTheSizeAndStaysInTheWorkArea) {
  const RECT work{0, 0, 1000, 700};
  struct Case {
    POINT corner;
    RECT placed;
  };
  // The first corner leaves room for the whole window. From (900, 600) the 250-pixel square would
  // end at (1150, 850), so it is pushed back to (750, 450). The corner at -32000 is where Windows
  // parks minimized windows, and the last case runs over on two sides at once, right and top.
  for (const Case& c : {Case{{108, 80}, {108, 80, 358, 330}}, Case{{900, 600}, {750, 450, 1000, 700}},
                        Case{{-32000, -32000}, {0, 0, 250, 250}}, Case{{980, -5}, {750, 0, 1000, 250}}}) {
    // Just the size of the first rectangle counts, 266 - 16 by 650 - 400; its own position must
    // not show in the result.
    const RECT placed = tarkel_sub_map::PlaceAt(RECT{16, 400, 266, 650}, c.corner, work);
    EXPECT_EQ(placed.left, c.placed.left);
    EXPECT_EQ(placed.top, c.placed.top);
    EXPECT_EQ(placed.right, c.placed.right);
    EXPECT_EQ(placed.bottom, c.placed.bottom);
  }
}

TEST_F(SubMapTest, CreatesItsHiddenWindowAndWiresItsEngineWithoutTouchingTheSharedLoader) {
  const HWND window = Create();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  RECT rect{};
  GetWindowRect(window, &rect);
  // This is the place of creation. The move onto the main map's area comes with the first show,
  // tested further down.
  EXPECT_EQ(rect.left, 16);
  EXPECT_EQ(rect.top, 400);
  EXPECT_EQ(rect.right - rect.left, 250);
  EXPECT_EQ(rect.bottom - rect.top, 250);
  // For a popup window GetParent answers the owner, which is the window given to the frame's
  // Create.
  EXPECT_EQ(GetParent(window), main_map->window());
  EXPECT_EQ(engine.plot->EventSinkCount(), 1u);

  // The matcher allows other calls and any order; it checks only that these were made.
  EXPECT_THAT(engine_calls(), IsSupersetOf({"vector.SetSite(object)", "plot.SetSite(object)",
                                            "vector.put_MapURL(\"https://localhost/cgi-bin/zendra/GetDisp.cgi?\")",
                                            "vector.put_MapStyle(1)", "loader.GetCacheSite(out)"}));
  // The loader also serves the main map, so creating the sub map must not change its network or
  // cache settings, nor set a scale before the frame gives one. find looks anywhere in the text,
  // while rfind with position 0 matches only a call that begins with "net.".
  for (const std::string& call : engine_calls()) {
    EXPECT_EQ(call.find("put_NetworkConnect"), std::string::npos) << call;
    EXPECT_EQ(call.rfind("net.", 0), std::string::npos) << call;
    EXPECT_EQ(call.find("put_RealScale"), std::string::npos) << call;
    EXPECT_EQ(call.find("cache.put"), std::string::npos) << call;
  }
  // The internet settings it forwards are the loader object's own.
  short port = 0;
  EXPECT_EQ(sub_map->get_ServerPort(&port), E_NOTIMPL);
}

TEST_F(SubMapTest, AFailedEngineCreationLeavesAWindowWithoutAMap) {
  // Has to precede Create(), since the engine chain is made along with the window.
  classes.FailCreation(CLSID_VectorAccessCtrl, REGDB_E_CLASSNOTREG);
  const HWND window = Create();
  ASSERT_TRUE(IsWindow(window));
  LONG scale = 0;
  // Without an engine the scale is an error, not a success with 0, so a caller can tell the two
  // apart.
  EXPECT_EQ(sub_map->get_RealScale(&scale), E_FAIL);
  frame->SetPosition(kLongitude, kLatitude);  // nothing to draw, nothing breaks
  EXPECT_EQ(engine.plot->EventSinkCount(), 0u);
}

TEST_F(SubMapTest, FollowsTheFramesPositionAndEightTimesItsScale) {
  Create();
  // Drops the calls made during creation, because ElementsAre below accepts exactly the listed
  // calls in their order.
  engine_calls().clear();
  frame->SetPosition(kLongitude + 256, kLatitude - 256);
  frame->SetRealScale(12500);
  frame->SetRealScale(5000);
  // 128,102,400 + 256 is 128,102,656 and 32,256,000 - 256 is 32,255,744, longitude first. The
  // scale 12,500 becomes 100,000, and 5,000 becomes 25,000 as in the scale test above.
  EXPECT_THAT(engine_calls(), ElementsAre("plot.put_Longitude(128102656)", "plot.put_Latitude(32255744)",
                                          "plot.put_RealScale(100000)", "plot.put_RealScale(25000)"));
}

TEST_F(SubMapTest, ClosingOnlyAsksTheFrameToHideIt) {
  const HWND window = Create();
  frame->Show(Bstr(u"TarkelSubMap").Get());
  ASSERT_TRUE(IsWindowVisible(window));
  // The default handling of WM_CLOSE would destroy the window. Here it must survive, hidden, so
  // that the frame can show it again.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Called("Hide(\"TarkelSubMap\")"));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));

  // The close button posts WM_CLOSE.
  frame->ClearCalls();
  // 1000 is the close button's identifier, and the zero high word stands for a click. A posted
  // message waits in the queue, so the loop has to dispatch it before the call can appear in the
  // log.
  SendMessageW(window, WM_COMMAND, 1000, 0);
  MSG message;
  while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_TRUE(Called("Hide(\"TarkelSubMap\")"));
}

TEST_F(SubMapTest, TheFirstShowPutsItOnTheMainMapsMapAreaAndLaterShowsKeepItsPlace) {
  const HWND window = Create();
  frame->Show(Bstr(u"TarkelSubMap").Get());
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 100 + 8);
  EXPECT_EQ(rect.top, 50 + 30);
  EXPECT_EQ(rect.right - rect.left, 250);

  frame->Hide(Bstr(u"TarkelSubMap").Get());
  // Stands for the user moving the window. A second show that placed it again would bring it back
  // to (108, 80).
  MoveWindow(window, 300, 200, 250, 250, FALSE);
  frame->Show(Bstr(u"TarkelSubMap").Get());
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 200);
}

TEST_F(SubMapTest, AMinimizedSubMapRestoresItselfWithoutTheFrame) {
  const HWND window = Create();
  frame->Show(Bstr(u"TarkelSubMap").Get());
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  frame->ClearCalls();
  // A restore passed on to the frame would leave the sub map minimized, so in this state it has to
  // act on its own window.
  SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(window));
  EXPECT_THAT(frame->calls(), Not(Contains("Restore()")));

  // Not minimized, the restore goes to the frame as before.
  SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE | 2, 0);
  // The system uses the low four bits of a WM_SYSCOMMAND code for itself, so the command sent with
  // 2 added must still be recognised as a restore.
  EXPECT_THAT(frame->calls(), Contains("Restore()"));
}

TEST_F(SubMapTest, ASizeWhileMinimizedLeavesTheSkinAlone) {
  const HWND window = Create();
  frame->ClearCalls();
  // Asking the frame for its skin manager is the visible trace of a layout. A minimized window has
  // no client area to lay out, so the request must be absent here and present for the real size of
  // 200 x 180 that follows.
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_THAT(frame->calls(), Not(Contains("get_SkinManager()")));
  SendMessageW(window, WM_SIZE, 0, MAKELPARAM(200, 180));
  EXPECT_THAT(frame->calls(), Contains("get_SkinManager()"));
}

TEST_F(SubMapTest, MinMaxInfoHoldsItBetween150And300PixelsWhereItIs) {
  const HWND window = Create();
  MoveWindow(window, 40, 60, 250, 250, FALSE);
  // Starts zeroed, so the values checked below can only come from the window's own handling.
  MINMAXINFO info{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The maximized position is the window's present one, so maximizing enlarges it where it stands
  // instead of moving it to the screen's corner.
  EXPECT_EQ(info.ptMaxPosition.x, 40);
  EXPECT_EQ(info.ptMaxPosition.y, 60);
  EXPECT_EQ(info.ptMaxSize.x, 300);
  EXPECT_EQ(info.ptMaxSize.y, 300);
  EXPECT_EQ(info.ptMinTrackSize.x, 150);
  EXPECT_EQ(info.ptMaxTrackSize.y, 300);
}

TEST_F(SubMapTest, DraggingAndClickingAskTheFrameForTheCentre) {
  const HWND window = Create();
  // Set on the fake directly, so no scale call passes through the sub map.
  engine.plot->real_scale = 100000;  // 1,000 units a pixel
  frame->ClearCalls();
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  // The closed hand holds the map, the same as the main map's.
  EXPECT_EQ(GetCursor(), map_window::ClosedHandCursor());
  SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(110, 95));
  // The release at the point of the last move must not ask for the position again: the log below
  // holds exactly one request.
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(110, 95));
  // The place pressed stays under the cursor: a drag 10 pixels east and 5
  // up moves the centre 10 pixels west and 5 south.
  EXPECT_THAT(frame->calls(), ElementsAre("SetPosition(" + std::to_string(kLongitude - 10000) + ", " +
                                          std::to_string(kLatitude - 5000) + ")"));

  // A click without movement starts the glide, whose ticks ask for positions.
  frame->ClearCalls();
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_THAT(frame->calls(), ::testing::IsEmpty());
  // The tick is sent by hand, so the test need not wait for a real timer. Only the name of the
  // request is checked, not how far the first step goes.
  SendMessageW(window, WM_TIMER, 109, 0);
  ASSERT_EQ(frame->calls().size(), 1u);
  EXPECT_EQ(frame->calls()[0].rfind("SetPosition(", 0), 0u);
  // Other timers are not the glide's.
  frame->ClearCalls();
  SendMessageW(window, WM_TIMER, 105, 0);
  EXPECT_THAT(frame->calls(), ::testing::IsEmpty());
}

TEST_F(SubMapTest, PaintingFramesTheMainMapsViewAndReportsScreenWork) {
  Create();
  engine.plot->real_scale = 100000;
  // The main map is 20 sub-map pixels east and south of the sub map's centre.
  main_map->engine.plot->longitude = kLongitude + 20000;
  // At 1,000 units a pixel, 20,000 units are 20 pixels. Latitude grows northward while y grows
  // downward, hence the minus sign for south.
  main_map->engine.plot->latitude = kLatitude - 20000;

  constexpr int kSize = 40;
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSize, kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  gdi::ScopedObject bitmap(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(bits);
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  // Declared last and so destroyed first: the bitmap is out of the device context before either is
  // deleted.
  gdi::ScopedSelection selection(dc.get(), bitmap.get());
  engine.plot->FireOnPainting(dc.get());

  // The main map's 80 x 40 pixels of 125 units are 10 x 5 sub-map pixels
  // (the sub map has no skin here, so its map area is the point 0, 0).
  const auto pixel = [&](int x, int y) {
    // A positive height makes the bitmap bottom-up, so the top row, y = 0, is stored last, at row
    // 39. The mask drops the unused high byte of the 32-bit pixel.
    return static_cast<const uint32_t*>(bits)[(kSize - 1 - y) * kSize + x] & 0xFFFFFF;
  };
  // The main map's centre falls on (20, 20). Half of 10 x 5 pixels around it gives 15 to 25 across
  // and 17 to 22 down, with the right and bottom edges excluded, so the corner pixels are (15, 17)
  // and (24, 21). The black pixel at (20, 19) shows that only the outline is drawn.
  EXPECT_EQ(pixel(15, 17), 0xC5003Fu);
  EXPECT_EQ(pixel(24, 17), 0xC5003Fu);
  EXPECT_EQ(pixel(15, 21), 0xC5003Fu);
  EXPECT_EQ(pixel(24, 21), 0xC5003Fu);
  EXPECT_EQ(pixel(20, 19), 0u);
  EXPECT_EQ(pixel(25, 17), 0u);
  EXPECT_EQ(pixel(15, 22), 0u);

  // A failed conversion draws no frame at all.
  PatBlt(dc.get(), 0, 0, kSize, kSize, BLACKNESS);
  // The first conversion succeeds and the second answers S_FALSE, which FAILED() would let pass,
  // so the drawing has to ask for S_OK itself. The picture was blackened before, or the earlier
  // frame would still be there.
  main_map->engine.plot->conversion_results = {S_OK, S_FALSE};
  engine.plot->FireOnPainting(dc.get());
  EXPECT_EQ(pixel(15, 17), 0u);

  frame->ClearCalls();
  engine.plot->FireOnStartScreen();
  engine.plot->FireOnEndScreen();
  EXPECT_THAT(frame->calls(), ElementsAre("ProcessRunning(1)", "ProcessRunning(0)"));
}

TEST_F(SubMapTest, OnlyTheMainMapsMembersAnswerNotImplemented) {
  Create();
  LONG a = 0;
  com::ComPtr<IUnknown> print;
  Bstr name;
  // Valid pointers are passed throughout, so the answer cannot come from a check for null.
  EXPECT_EQ(sub_map->GetMapRange(&a, &a, &a, &a), E_NOTIMPL);
  EXPECT_EQ(sub_map->get_Print(print.ReleaseAndGetAddressOf()), E_NOTIMPL);
  EXPECT_EQ(sub_map->GetLandName(name.ReleaseAndGetAddressOf()), E_NOTIMPL);
  EXPECT_EQ(sub_map->RequestLandName(1, 2, 3), E_NOTIMPL);
  EXPECT_EQ(sub_map->OnMoveMap(90, 10, 1), E_NOTIMPL);
  EXPECT_EQ(sub_map->OnMove(Bstr(u"TarkelSubMap").Get(), 1, 2), E_NOTIMPL);
}

// The skin window and the close button follow the frame's skin: a frame
// taking over while the window exists has them leave the old skin for its
// own, which lays the window out; the button window stays. A sub map that
// leaves its frame without ever making a window leaves the skin too.
TEST_F(SubMapTest, AFrameTakingOverMovesTheSkinnedPartsToItsSkin) {
  auto first_skin = com::Make<zn_fakes::CountingSkin>();
  frame->SetComponent(FakeFrame::Component::SkinManager, first_skin->GetUnknown());
  // The fixture sited the sub map while the frame had no skin. Siting it again on the same frame
  // makes it look for the skin once more.
  ASSERT_EQ(sub_map->SetSite(frame->site()), S_OK);
  // One for the skin window and one for the close button, both before any window exists.
  EXPECT_EQ(first_skin->advised(), 2u);
  const HWND window = Create();
  const HWND button = GetDlgItem(window, 1000);
  ASSERT_TRUE(IsWindow(button));

  auto second_frame = com::Make<FakeFrame>();
  auto second_skin = com::Make<zn_fakes::CountingSkin>();
  second_frame->SetComponent(FakeFrame::Component::SkinManager, second_skin->GetUnknown());
  // No null site comes in between, so this one call has to leave the old skin as well as join the
  // new one.
  ASSERT_EQ(sub_map->SetSite(second_frame->site()), S_OK);
  EXPECT_EQ(first_skin->advised(), 0u);
  EXPECT_EQ(second_skin->advised(), 2u);
  EXPECT_THAT(second_skin->resized(), ElementsAre(u"SubWindow"));
  EXPECT_EQ(GetDlgItem(window, 1000), button);
  ASSERT_EQ(sub_map->SetSite(nullptr), S_OK);
  EXPECT_EQ(second_skin->advised(), 0u);

  auto unshown = com::Make<TarkelSubMapWindow>();
  ASSERT_EQ(unshown->SetSite(frame->site()), S_OK);
  EXPECT_EQ(first_skin->advised(), 2u);
  ASSERT_EQ(unshown->SetSite(nullptr), S_OK);
  EXPECT_EQ(first_skin->advised(), 0u);
  // Gives the sub map its first frame back, as the fixture's destructor destroys the window
  // through that frame.
  ASSERT_EQ(sub_map->SetSite(frame->site()), S_OK);
}

TEST_F(SubMapTest, DestroyingTheWindowTakesTheEngineDown) {
  const HWND window = Create();
  engine_calls().clear();
  frame->Destroy(Bstr(u"TarkelSubMap").Get());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(engine.plot->EventSinkCount(), 0u);
  // The plot control lets go of its site before the vector control does, and nothing else may be
  // called on the way down.
  EXPECT_THAT(engine_calls(), ElementsAre("plot.SetSite(null)", "vector.SetSite(null)"));
  LONG scale = 0;
  EXPECT_EQ(sub_map->get_RealScale(&scale), E_FAIL);
}

}  // namespace
