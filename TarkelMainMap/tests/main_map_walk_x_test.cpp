// A walk over the main map on a real X server, with real input from xdotool:
// the window over its real engine chain (plot control, vector map object,
// overlay control, the loader program started on demand) and the map service
// stand-in on loopback, with a disk cache that starts nearly full, whose
// warning comes up in the real message box component. Each step
// waits for what it causes (a position or scale the map shows, a finished
// screen, a fired event) and keeps a picture in the build tree
// (artifacts/TarkelMainMap_walk_x_test/).
#include <interfaces/places.h>

#include <automation/bstr.h>
#include <automation/safearray.h>
#include <com/activation.h>
#include <kernel/thread.h>
#include <map_window/scale_table.h>
#include <user/geometry.h>
#include <user/user.h>
#include <zn_fakes/app_parts.h>
#include <zn_fakes/fake_frame.h>
#include <zn_fakes/interface_stubs.h>
#include <zn_testing/map_service_settings.h>
#include <zn_testing/recording_sink.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "cache_key_coder.h"
#include "cache_store.h"
#include "loader_program.h"
#include "main_map_window.h"
#include "servers.h"
#include "x_session.h"

namespace tarkel_main_map {
namespace {

using automation::Bstr;
using Component = zn_fakes::FakeFrame::Component;

constexpr LONG kPositionsPerDegree = 921600;
constexpr LONG kHomeScale = 25000;
constexpr POINT kHome{static_cast<LONG>(139.7671 * kPositionsPerDegree),
                      static_cast<LONG>(35.6812 * kPositionsPerDegree)};
// Osaka, which the walk never shows before it goes offline.
constexpr POINT kUnvisited{static_cast<LONG>(135.5023 * kPositionsPerDegree),
                           static_cast<LONG>(34.6937 * kPositionsPerDegree)};

constexpr int64_t kMegabyte = 1048576;
constexpr LONG kCacheMegabytes = 10;  // the smallest size the cache takes

// Event identifiers of the overlay control.
constexpr DISPID kLeftClickedObject = 1;
constexpr DISPID kRightClickedObject = 2;
constexpr DISPID kDoneDraw = 3;

constexpr char16_t kNearlyFullText[] =
    u"地図データの保存領域が残り少なくなっています。\n保存領域の設定を見直して下さい。";
constexpr int kMenuItemHeight = 22;  // the popup menu's rows, under a 2-pixel border
constexpr int kMenuBorder = 2;
constexpr int kFiftyThousandItem = 7;  // "1/50,000", counted from the top

// A cache folder of kCacheMegabytes whose files just reached 90 % of it, a
// file pair in every partition: the map's first write into it brings the
// cache's nearly-full warning, and the room left takes the walk's map units.
void FillCacheToNinetyPercent(const std::filesystem::path& folder) {
  cache::CacheStore store;
  ASSERT_TRUE(store.Open(folder.string()));
  store.SetCacheSize(kCacheMegabytes * kMegabyte);
  const std::vector<uint8_t> header(64, 'h');
  std::set<int> partitions;
  for (int n = 0; store.sizes().disk * 10 < store.sizes().cache * 9; ++n) {
    const std::string url = "http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?Type=filler&MeshCode=" + std::to_string(n);
    const std::optional<cache::CacheKey> key = cache::CacheKeyCoder::FromBytes(url);
    ASSERT_TRUE(key);
    // Small entries until every partition has its files, then larger ones.
    const bool all_partitions = partitions.size() == cache::kPartitionCount;
    partitions.insert(key->partition);
    const std::vector<uint8_t> body(all_partitions ? 48 * 1024 : 2 * 1024, 'b');
    ASSERT_EQ(store.Write(*key, header, body).status, cache::CacheStore::WriteStatus::kOk);
  }
  ASSERT_EQ(partitions.size(), cache::kPartitionCount);
  store.Close();
}

// A login whose state the walk switches.
class SwitchedLogin : public com::Object<automation::DualImpl<IZELRivurudev>> {
 public:
  bool logged_in = true;
  HRESULT get_bLoginStatus(VARIANT_BOOL* pVal) override {
    *pVal = logged_in ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_TempKey(BSTR* pVal) override { return automation::CopyTextOut(u"", pVal); }
};

// The display settings: the scale bar shown.
class ScaleBarProfile : public com::Object<zn_fakes::IZORUserProfileStub> {
 public:
  HRESULT get_LGage(VARIANT_BOOL* pVal) override {
    *pVal = VARIANT_TRUE;
    return S_OK;
  }
};

// The frame's message boxes. The first is the real skinned one, which comes
// up before the walk's input starts: it is photographed from inside its own
// loop and answered by a real click on its last button (OK for a warning, No
// for an offer to delete map data). Later ones (the cache warns again at each
// further percent) are answered so at once, so that no box comes up in the
// middle of the walk's real input. What each showed or asked is kept.
class ClickedMsgBox : public com::Object<zn_fakes::IMsgBoxStub> {
 public:
  struct Shown {
    std::u16string text;  // the box's message text
    int buttons = 0;
    LONG answer = 0;
    DWORD thread = 0;  // where the box was asked for
  };
  std::vector<Shown> shown;

  explicit ClickedMsgBox(com::ComPtr<IMsgBox> box) : box_(std::move(box)) {}

  HRESULT MessageBox(BSTR text, BSTR title, LONG flags, LONG* answer) override {
    const bool offer = (flags & MB_TYPEMASK) == MB_YESNO;
    if (!shown.empty()) {
      *answer = offer ? IDNO : IDOK;
      shown.push_back({text ? text : u"", 0, *answer, GetCurrentThreadId()});
      return S_OK;
    }
    Shown seen;
    seen.thread = GetCurrentThreadId();
    BoxWatch watch([&](HWND box) {
      char16_t message[512] = {};
      GetDlgItemTextW(box, kMessageText, message, 512);
      seen.text = message;
      while (GetDlgItem(box, seen.buttons + 1)) ++seen.buttons;
      RECT rect;
      GetWindowRect(box, &rect);
      x_testing::Screenshot(x_testing::ArtifactFolder("TarkelMainMap_walk_x_test") / "0-message-box.png", &rect);
      GetWindowRect(GetDlgItem(box, offer ? 2 : 1), &rect);
      int status = -1;
      x_testing::RunPumping("xdotool mousemove " + std::to_string((rect.left + rect.right) / 2) + " " +
                                std::to_string((rect.top + rect.bottom) / 2) + " click 1",
                            &status);
      EXPECT_EQ(status, 0);
    });
    const HRESULT hr = box_->MessageBox(text, title, flags, answer);
    seen.answer = *answer;
    shown.push_back(seen);
    return hr;
  }

 private:
  // Runs a step on the box from the box's own loop once X shows the box.
  // The loop may run before the box is shown, so the ticks of a timer look
  // for it until then.
  class BoxWatch {
   public:
    explicit BoxWatch(std::function<void(HWND)> step) : step_(std::move(step)) {
      window_ = CreateWindowExW(0, user::PrivateWindowClass("WalkBoxWatch", &Procedure), u"", WS_POPUP, 0, 0, 0, 0, 0,
                                0, 0, nullptr);
      SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      SetTimer(window_, 1, kTickMs, nullptr);
    }
    ~BoxWatch() { DestroyWindow(window_); }

   private:
    static constexpr UINT kTickMs = 20;
    static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
      auto* self = reinterpret_cast<BoxWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (message != WM_TIMER || !self) return DefWindowProcW(window, message, wparam, lparam);
      // No tick while this one runs the loop (asking X, or in the step).
      KillTimer(window, 1);
      const HWND box = FindWindowW(WC_DIALOG, nullptr);
      int status = -1;
      if (box && IsWindowVisible(box)) {
        UpdateWindow(box);
        x_testing::Presenter().Flush();
        const std::string native = x_testing::WindowId(box);
        if (native != "0") x_testing::RunPumping("xwininfo -id " + native + " | grep -q IsViewable", &status);
      }
      if (status == 0)
        self->step_(box);
      else
        SetTimer(window, 1, kTickMs, nullptr);
      return 0;
    }

    std::function<void(HWND)> step_;
    HWND window_ = 0;
  };

  // The box's message text control.
  static constexpr int kMessageText = 201;
  com::ComPtr<IMsgBox> box_;
};

// The history, asked for the context menu's back and forward items just
// before the menu opens: that question runs `on_menu`, once.
class MenuWatchingHistory : public com::Object<automation::DualImpl<IMapHistory>> {
 public:
  std::function<void()> on_menu;
  HRESULT GoBack(IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GoForward(IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GetCurrent(IPositionItem**) override { return E_NOTIMPL; }
  HRESULT GetAt(LONG, IPositionItem**) override { return E_NOTIMPL; }
  HRESULT CanBack(VARIANT_BOOL* pbCan) override {
    *pbCan = VARIANT_FALSE;
    if (on_menu) std::exchange(on_menu, nullptr)();
    return S_OK;
  }
  HRESULT CanForward(VARIANT_BOOL* pbCan) override {
    *pbCan = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetPositions(IPositionCollection**) override { return E_NOTIMPL; }
  HRESULT AddHistory(LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT BackHistory() override { return E_NOTIMPL; }
  HRESULT ForwardHistory() override { return E_NOTIMPL; }
};

std::string Number(LONG value) { return std::to_string(value); }

class MainMapWalkXTest : public loader_testing::WindowLoaderProgramTest {
 protected:
  void SetUp() override {
    WindowLoaderProgramTest::SetUp();
    x_testing::Presenter();
    ASSERT_TRUE(zn_testing::PointMapWindowsAt(port_));
    FillCacheToNinetyPercent(cache_.path());
    CLSID skin_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &skin_class), S_OK);
    ASSERT_EQ(com::CreateInstance(skin_class, &skin_), S_OK);
    frame_->SetComponent(Component::SkinManager, skin_.Get());
    frame_->SetComponent(Component::Rivurudev, login_->GetUnknown());
    frame_->SetComponent(Component::UserProfile, profile_->GetUnknown());
    frame_->SetComponent(Component::UserFolder, folders_->GetUnknown());
    CLSID box_class{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.MsgBox", &box_class), S_OK);
    com::ComPtr<IMsgBox> box;
    ASSERT_EQ(com::CreateInstance(box_class, &box), S_OK);
    ASSERT_EQ(box->Init(skin_.Get()), S_OK);
    boxes_ = com::Make<ClickedMsgBox>(box);
    frame_->SetComponent(Component::HelperObj, boxes_->GetUnknown());
    frame_->SetComponent(Component::History, history_->GetUnknown());
  }
  void TearDown() override {
    CloseMap();
    LoaderProgramTest::TearDown();
  }

  // A main map as the frame starts it: sited, the skin loaded, the window
  // created, at home, shown.
  void OpenMap() {
    map_ = com::Make<MainMapWindow>();
    ASSERT_EQ(map_->SetSite(frame_->site()), S_OK);
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(std::string(SOURCE_DIR) + "/data/Skin/Standard.xml").Get()), S_OK);
    frame_->Create(Bstr(u"TarkelMainMap").Get(), 0);
    window_ = map_->window();
    ASSERT_TRUE(IsWindow(window_));
    const size_t mark = ScreenCalls();
    frame_->SetRealScale(kHomeScale);
    frame_->SetPosition(kHome.x, kHome.y);
    frame_->Show(Bstr(u"TarkelMainMap").Get());
    SetActiveWindow(window_);
    ASSERT_EQ(map_->GetViewRange(&body_), S_OK);
    Settle(mark, true);
  }
  void CloseMap() {
    if (!map_) return;
    if (map_->window()) frame_->Destroy(Bstr(u"TarkelMainMap").Get());
    map_->SetSite(nullptr);
    map_.Reset();
  }

  // ProcessRunning calls so far: the plot control's screens starting (1) and
  // ending (0).
  size_t ScreenCalls() const {
    return std::count_if(frame_->calls().begin(), frame_->calls().end(),
                         [](const std::string& call) { return call.rfind("ProcessRunning", 0) == 0; });
  }
  bool ScreenRunning() const {
    for (auto it = frame_->calls().rbegin(); it != frame_->calls().rend(); ++it)
      if (it->rfind("ProcessRunning", 0) == 0) return *it == "ProcessRunning(1)";
    return false;
  }
  // Waits until the map has what it asked for since `mark` (a ScreenCalls
  // count): the running screen ended, and, when the step brought units the
  // map did not hold (`new_units`), a screen that ended after the mark.
  void Settle(size_t mark, bool new_units) {
    x_testing::PumpUntil([&] {
      if (ScreenRunning()) return false;
      if (!new_units) return true;
      size_t seen = 0;
      for (const std::string& call : frame_->calls()) {
        if (call.rfind("ProcessRunning", 0) != 0) continue;
        if (seen++ >= mark && call == "ProcessRunning(0)") return true;
      }
      return false;
    });
  }

  POINT Centre() {
    POINT centre{};
    map_->get_Longitude(&centre.x);
    map_->get_Latitude(&centre.y);
    return centre;
  }
  LONG Scale() {
    LONG scale = 0;
    map_->get_RealScale(&scale);
    return scale;
  }
  // The map position under a client pixel, at the current scale.
  POINT PositionAt(POINT client) {
    VARIANT longitude, latitude;
    VariantInit(&longitude);
    VariantInit(&latitude);
    EXPECT_EQ(map_->GetMapPoint(client.x, client.y, Scale(), &longitude, &latitude), S_OK);
    return {longitude.lVal, latitude.lVal};
  }
  // The client pixel of a map position, at the current scale.
  POINT PixelAt(POINT position) {
    VARIANT x, y;
    VariantInit(&x);
    VariantInit(&y);
    EXPECT_EQ(map_->GetViewPoint(position.x, position.y, Scale(), &x, &y), S_OK);
    return {x.lVal, y.lVal};
  }
  // Position units per pixel across, at the current scale.
  LONG UnitsPerPixel() {
    const POINT middle = BodyCentre();
    return PositionAt({middle.x + 100, middle.y}).x / 100 - PositionAt(middle).x / 100;
  }
  POINT BodyCentre() const { return {(body_.left + body_.right) / 2, (body_.top + body_.bottom) / 2}; }
  POINT Screen(POINT client) const {
    ClientToScreen(window_, &client);
    return client;
  }
  std::string At(POINT client) const {
    const POINT screen = Screen(client);
    return " " + Number(screen.x) + " " + Number(screen.y);
  }
  static void Xdotool(const std::string& arguments) {
    int status = -1;
    x_testing::RunPumping("xdotool " + arguments, &status);
    ASSERT_EQ(status, 0) << arguments;
  }

  // The window's picture, kept as `name`.
  x_testing::Picture Picture(const std::string& name) {
    RECT screen;
    GetWindowRect(window_, &screen);
    return x_testing::Screenshot(x_testing::ArtifactFolder("TarkelMainMap_walk_x_test") / name, &screen);
  }
  // The colours of the body's upper half (clear of the scale bar).
  std::set<uint32_t> UpperBodyColours(const x_testing::Picture& picture) const {
    std::set<uint32_t> colours;
    for (LONG y = body_.top; y < (body_.top + body_.bottom) / 2; y += 3)
      for (LONG x = body_.left; x < body_.right; x += 3) colours.insert(picture.At(x, y));
    return colours;
  }

  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir cache_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<SwitchedLogin> login_ = com::Make<SwitchedLogin>();
  com::ComPtr<ScaleBarProfile> profile_ = com::Make<ScaleBarProfile>();
  com::ComPtr<zn_fakes::UserFolders> folders_ = com::Make<zn_fakes::UserFolders>(cache_.path().u16string());
  com::ComPtr<ClickedMsgBox> boxes_;
  com::ComPtr<MenuWatchingHistory> history_ = com::Make<MenuWatchingHistory>();
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<MainMapWindow> map_;
  HWND window_ = 0;
  RECT body_{};
};

TEST_F(MainMapWalkXTest, WalksTheMapWithRealInput) {
  // Home: the stand-in's map of Tokyo. The map's first units filled the small
  // cache to its warning: a box with OK only, which says that the cache, not
  // the disk, is full.
  OpenMap();
  x_testing::PumpUntil([&] { return !boxes_->shown.empty(); });
  const ClickedMsgBox::Shown& warning = boxes_->shown.front();
  EXPECT_EQ(warning.text, kNearlyFullText) << Bstr(warning.text).ToUtf8();
  EXPECT_EQ(warning.buttons, 1) << "OK only";
  EXPECT_EQ(warning.answer, IDOK);
  // The loader's call came to the window's own thread, which shows windows.
  EXPECT_EQ(warning.thread, GetCurrentThreadId());
  EXPECT_GT(UpperBodyColours(Picture("1-home.png")).size(), 8u) << "the body shows a map";

  // A drag: the place pressed on follows the pointer, and the units coming
  // into view load.
  {
    const POINT middle = BodyCentre();
    const POINT press{body_.right - 60, middle.y};
    const POINT release{press.x - 340, middle.y + 40};
    const POINT pressed = PositionAt(press);
    const LONG tolerance = 2 * UnitsPerPixel();
    Xdotool("mousemove" + At(press) + " mousedown 1 mousemove" + At({press.x - 170, middle.y + 20}) + " mousemove" +
            At(release) + " mouseup 1");
    size_t mark = 0;
    x_testing::PumpUntil([&] {
      const POINT now = PositionAt(release);
      mark = ScreenCalls();
      return std::abs(now.x - pressed.x) <= tolerance && std::abs(now.y - pressed.y) <= tolerance && GetCapture() == 0;
    });
    Settle(mark, true);
    Picture("2-dragged.png");
  }

  // Ctrl and the wheel: two notches, two steps through the scale table.
  {
    const int start = map_window::RealScaleToIndex(Scale());
    Xdotool("mousemove" + At(BodyCentre()) + " keydown ctrl click --repeat 2 4 keyup ctrl");
    size_t mark = 0;
    x_testing::PumpUntil([&] {
      mark = ScreenCalls();
      return std::abs(map_window::RealScaleToIndex(Scale()) - start) == 2;
    });
    Settle(mark, true);
    Picture("3-zoomed.png");
  }

  // A click glides the map until the clicked place is at the centre.
  {
    const POINT middle = BodyCentre();
    const POINT click{std::max(body_.left + 4, middle.x - 330), middle.y};
    const POINT target = PositionAt(click);
    Xdotool("mousemove" + At(click) + " click 1");
    size_t mark = 0;
    x_testing::PumpUntil([&] {
      mark = ScreenCalls();
      const POINT centre = Centre();
      return centre.x == target.x && centre.y == target.y;
    });
    Settle(mark, false);
    Picture("4-glided.png");
  }

  // Arrow keys, through the keyboard hook: 30 pixels right, then down.
  {
    const POINT before = Centre();
    const POINT middle = BodyCentre();
    const POINT step{PositionAt({middle.x + 30, middle.y}).x - PositionAt(middle).x,
                     PositionAt(middle).y - PositionAt({middle.x, middle.y + 30}).y};
    const LONG pixel = UnitsPerPixel();
    Xdotool("key --window " + x_testing::WindowId(window_) + " Right Down");
    size_t mark = 0;
    x_testing::PumpUntil([&] {
      mark = ScreenCalls();
      return Centre().x > before.x && Centre().y < before.y;
    });
    EXPECT_NEAR(Centre().x - before.x, step.x, pixel);
    EXPECT_NEAR(before.y - Centre().y, step.y, pixel);
    Settle(mark, false);
    Picture("5-arrow-keys.png");
  }

  // An overlay shape added through the overlay control shows on the map.
  INetGlyphCtrl* overlay = map_->Overlay();
  ASSERT_TRUE(overlay);
  com::ComPtr<zn_testing::RecordingSink> sink = com::Make<zn_testing::RecordingSink>(DIID__INetGlyphCtrlEvents);
  com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  ASSERT_EQ(com::QueryTo<IConnectionPointContainer>(overlay)->FindConnectionPoint(DIID__INetGlyphCtrlEvents,
                                                                                  point.GetAddressOf()),
            S_OK);
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  // The objects the overlay control reported clicked with `button_event`.
  const auto clicked = [&](DISPID button_event) {
    std::vector<LONG> handles;
    for (const zn_testing::RecordedEvent& e : sink->events())
      if (e.dispid == button_event && e.args.size() == 1) handles.push_back(e.args[0].AsInt());
    return handles;
  };
  LONG handle = -1;
  POINT shape_centre{};
  {
    const POINT middle = BodyCentre();
    const POINT shape{middle.x + 80, middle.y - 60};
    shape_centre = PositionAt(shape);
    const POINT north_west = PositionAt({shape.x - 30, shape.y - 30});
    const POINT south_east = PositionAt({shape.x + 30, shape.y + 30});
    VARIANT square;
    VariantInit(&square);
    square.vt = VT_ARRAY | VT_I4;
    square.parray = SafeArrayCreateVector(VT_I4, 0, 8);
    const LONG corners[] = {north_west.x, north_west.y, south_east.x, north_west.y,
                            south_east.x, south_east.y, north_west.x, south_east.y};
    for (LONG i = 0; i < 8; ++i) SafeArrayPutElement(square.parray, &i, const_cast<LONG*>(&corners[i]));
    overlay->put_FillStyle(0);
    overlay->put_FillColor(0x0000FF);
    overlay->put_LineColor(0x0000FF);
    ASSERT_EQ(overlay->AddPolygon(square, 4, -1, north_west.x, north_west.y, Bstr(u"walk").Get(), &handle), S_OK);
    VariantClear(&square);
    ASSERT_GT(handle, 0);
    overlay->DrawItem();
    map_->Redraw();
    x_testing::PumpUntil([&] {
      return std::any_of(sink->events().begin(), sink->events().end(),
                         [](const zn_testing::RecordedEvent& e) { return e.dispid == kDoneDraw; });
    });
    const x_testing::Picture picture = Picture("6-overlay.png");
    EXPECT_EQ(picture.At(shape.x, shape.y), 0xFF0000u) << "the square is drawn in red";
  }

  // The context menu, opened on the shape: the shape reports the right click,
  // the menu opens at the pointer, and its 1/50,000 item sets that scale.
  {
    std::thread chooser;
    history_->on_menu = [&] {
      // Runs once the menu's own loop takes messages: the menu is shown.
      x_testing::PostStep([&] {
        const HWND menu = FindWindowW(u"#32768", nullptr);
        ASSERT_NE(menu, 0u);
        x_testing::Screenshot(x_testing::ArtifactFolder("TarkelMainMap_walk_x_test") / "7-context-menu.png");
        RECT rect;
        GetWindowRect(menu, &rect);
        const int y = rect.top + kMenuBorder + kFiftyThousandItem * kMenuItemHeight + kMenuItemHeight / 2;
        const std::string command =
            "xdotool mousemove " + Number(rect.left + 30) + " " + Number(y) + " click 1 >/dev/null";
        chooser = std::thread([command] { std::system(command.c_str()); });
      });
    };
    Xdotool("mousemove" + At(PixelAt(shape_centre)) + " click 3");
    size_t mark = 0;
    x_testing::PumpUntil([&] {
      mark = ScreenCalls();
      return Scale() == 50000;
    });
    chooser.join();
    EXPECT_EQ(clicked(kRightClickedObject), std::vector<LONG>{handle});
    Settle(mark, true);
    Picture("8-menu-scale.png");
  }

  // A left click on the shape reports it and glides the map there; the
  // event comes as the button goes up, before the glide's first step.
  {
    const POINT target = PositionAt(PixelAt(shape_centre));
    Xdotool("mousemove" + At(PixelAt(shape_centre)) + " click 1");
    size_t mark = 0;
    x_testing::PumpUntil([&] {
      mark = ScreenCalls();
      return Centre().x == target.x && Centre().y == target.y;
    });
    EXPECT_EQ(clicked(kLeftClickedObject), std::vector<LONG>{handle});
    point->Unadvise(cookie);
    Settle(mark, false);
    Picture("9-shape-clicked.png");
  }

  // Offline: a place never shown stays empty.
  {
    login_->logged_in = false;
    frame_->CompletedRivurudev(VARIANT_FALSE);
    VARIANT_BOOL online = VARIANT_TRUE;
    map_->get_NetworkConnect(&online);
    EXPECT_EQ(online, VARIANT_FALSE);
    const size_t mark = ScreenCalls();
    frame_->SetRealScale(kHomeScale);
    frame_->SetPosition(kUnvisited.x, kUnvisited.y);
    // Offline, units the cache does not hold fail at once: no screen runs.
    Settle(mark, false);
    EXPECT_LE(UpperBodyColours(Picture("10-offline-unvisited.png")).size(), 2u) << "nothing to show offline";
  }

  // A map started offline shows home from the disk cache alone: its plot
  // control holds no pictures yet.
  CloseMap();
  OpenMap();
  EXPECT_GT(UpperBodyColours(Picture("11-offline-home.png")).size(), 8u) << "home comes from the cache";

  // Online again: once the update check has answered, the place that was
  // empty shows.
  {
    login_->logged_in = true;
    frame_->CompletedRivurudev(VARIANT_TRUE);
    x_testing::PumpUntil([&] {
      VARIANT_BOOL online = VARIANT_FALSE;
      map_->get_NetworkConnect(&online);
      return online == VARIANT_TRUE;
    });
    const size_t mark = ScreenCalls();
    frame_->SetPosition(kUnvisited.x, kUnvisited.y);
    Settle(mark, true);
    EXPECT_GT(UpperBodyColours(Picture("12-online.png")).size(), 8u) << "the map service answers again";
  }
}

}  // namespace
}  // namespace tarkel_main_map
