// The whole viewer in this process on a private X server, in the world the
// run command makes (scripts/run --with): the build's components, the map,
// login and search stand-ins, a fresh home. xdotool works the controller as a
// user does; each function pane opens from it with its installed page in the
// web engine, and a step script added to the end of each page uses the page
// (fields, buttons, list items) and reports through the frame's Navigate.
// Pictures go to artifacts/zennet_panes_x_test/.
#include <TarkelFrame/TarkelFrame.h>
#include <interfaces/command_hub.h>
#include <interfaces/login.h>
#include <interfaces/map_window.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <browser/web_browser.h>
#include <com/activation.h>
#include <com/object.h>
#include <frame_listener/application_listener.h>
#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>
#include <rpc/window_call_queue.h>
#include <shell/folders.h>
#include <user/user.h>
#include <zn_testing/page_steps.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

namespace fs = std::filesystem;

// The controller's buttons, by their dialog item numbers.
constexpr int kNorth = 202;
constexpr int kZoomOut = 206;
constexpr int kHome = 210;
constexpr int kZoomIn = 215;
constexpr int kOnline = 223;
constexpr int kSearch = 226;
constexpr int kFavorites = 227;
constexpr int kDisplay = 228;
constexpr int kEnvironment = 229;
constexpr int kOffline = 231;

// Where the test finds its step scripts: the end of every installed page.
constexpr char kStepsTag[] = "<script src=\"../test_steps.js\"></script>\n";

// A trusted page framing a page from outside the trusted folder, which tells
// it what it saw of window.external and of the bridge.
constexpr char kFramedPage[] =
    "<!DOCTYPE html><script>addEventListener('message', function (e) {"
    " external.ApplicationCmdPtr.Navigate(e.data); });</script><iframe src='../elsewhere.html'></iframe>";
constexpr char kElsewherePage[] =
    "<!DOCTYPE html><script>var bridge = 'open';"
    "try { var x = new XMLHttpRequest(); x.open('GET', 'zn-bridge:/t0?get!o1!sApplicationCmdPtr', false); x.send(); }"
    "catch (e) { bridge = 'refused'; }"
    "parent.postMessage('frame ' + typeof window.external.ApplicationCmdPtr + ' ' + bridge, '*');</script>";

std::string ReadFile(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Wakes the test's loop, which looks at what it waits for after a message.
HRESULT Woken() {
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  return S_OK;
}

// What the frame broadcasts that the test waits for.
class Broadcasts : public com::Object<frame_listener::ApplicationListenerImpl, frame_listener::ApplicationSiteImpl> {
 public:
  HRESULT ChangedRealScale(LONG scale) override {
    scales.push_back(scale);
    return Woken();
  }
  HRESULT OnCompletedRivurudev(VARIANT_BOOL login) override {
    logins.push_back(login != VARIANT_FALSE);
    return Woken();
  }
  HRESULT OnShowFunctionWindow(BSTR, VARIANT_BOOL open) override {
    pane_open = open != VARIANT_FALSE;
    return Woken();
  }
  HRESULT OnNavigate(BSTR command) override {
    reports.push_back(kernel::Utf16ToUtf8Lossy(automation::BstrView(command)));
    return Woken();
  }
  HRESULT OnMoveMap(LONG angle, LONG, LONG action) override {
    moves.push_back(std::to_string(angle) + " " + std::to_string(action));
    return Woken();
  }
  // Both maps tell when they start and end loading a screen.
  HRESULT OnProcessRunning(LONG on) override {
    if (on) {
      ++loading;
    } else {
      loading = std::max(0, loading - 1);
      ++screens;
    }
    return Woken();
  }

  std::vector<LONG> scales;
  std::vector<bool> logins;
  std::vector<std::string> reports;
  std::vector<std::string> moves;
  bool pane_open = false;
  int loading = 0;  // screens being loaded
  int screens = 0;  // screens finished
};

// The window of a component the frame holds.
HWND WindowOf(IUnknown* component) {
  com::ComPtr<IWindowHandle> handle = com::QueryTo<IWindowHandle>(component);
  LONG window = 0;
  if (!handle || FAILED(handle->GetWindowHandle(&window))) return 0;
  return static_cast<HWND>(window);
}

std::string Centre(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return std::to_string((rect.left + rect.right) / 2) + " " + std::to_string((rect.top + rect.bottom) / 2);
}

// The viewer: the install root (the build tree, with pages of its own that
// end in the step script), the frame and every component it makes.
class Viewer {
 public:
  Viewer() {
    const char* build = std::getenv("ZN_BINARY_DIR");
    if (!build || !std::getenv("ZN_RUN_STATE")) return;  // not in the run command's world
    for (const fs::directory_entry& entry : fs::directory_iterator(build))
      if (entry.path().filename() != "Plugins")
        fs::create_symlink(entry.path(), root_.path() / entry.path().filename());
    fs::copy(fs::path(build) / "Plugins", plugins(), fs::copy_options::recursive);
    for (const char* page : {"ZUMSearch/zumsearch_top.html", "Favorites/favorites_top.html", "Display/display_top.html",
                             "Environment/environment_top.html"}) {
      std::string html = ReadFile(plugins() / page);
      html.insert(html.rfind("</body>"), kStepsTag);
      WriteFile(plugins() / page, html);
    }
    WriteFile(plugins() / "framed.html", kFramedPage);
    WriteFile(root_.path() / "elsewhere.html", kElsewherePage);
    if (!shell::RegisterInstallRoot(root_.path().string())) return;

    if (FAILED(com::CreateInstance(CLSID_TarkelFrameObject, &frame_))) return;
    commands_ = com::QueryTo<IApplicationCommand>(frame_.Get());
    if (!commands_ || FAILED(heard_->SetSite(frame_.Get()))) return;
    x_testing::PumpUntil([&] { return heard_->screens > 0; });
  }
  ~Viewer() {
    heard_->SetSite(nullptr);
    if (commands_) {
      commands_->Quit();
      x_testing::PumpUntil([] { return false; });  // until the quit message
    }
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  bool running() const { return commands_ != nullptr; }
  IApplicationCommand* commands() const { return commands_.Get(); }
  Broadcasts& heard() const { return *heard_.Get(); }
  fs::path plugins() const { return root_.path() / "Plugins"; }

  template <typename Interface>
  com::ComPtr<Interface> Component(HRESULT (IApplicationCommand::*getter)(IUnknown**)) const {
    com::ComPtr<IUnknown> component;
    if (FAILED((commands_.Get()->*getter)(component.GetAddressOf()))) return nullptr;
    return com::QueryTo<Interface>(component.Get());
  }
  HWND Window(HRESULT (IApplicationCommand::*getter)(IUnknown**)) const {
    return WindowOf(Component<IUnknown>(getter).Get());
  }

 private:
  zn_testing::TempDir root_;
  com::ComPtr<IUnknown> frame_;
  com::ComPtr<IApplicationCommand> commands_;
  com::ComPtr<Broadcasts> heard_ = com::Make<Broadcasts>();
};

class PanesXTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    browser::WebBrowser::PrepareProcess();
    x_testing::Presenter();
    // The map windows reach the loader program by class, through its proxies.
    rpc::RegisterLoaderMarshalers();
    rpc::InstallLocalServerActivator();
    rpc::ServeCallsOnThisThread();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    viewer_ = new Viewer;
  }
  static void TearDownTestSuite() {
    delete viewer_;
    viewer_ = nullptr;
    CoUninitialize();
  }
  void SetUp() override {
    ASSERT_TRUE(viewer_->running()) << "runs only in the run command's world: scripts/run --with <this test>";
    controler_ = viewer_->Window(&IApplicationCommand::get_TarkelControler);
    function_ = viewer_->Window(&IApplicationCommand::get_TarkelFunction);
    ASSERT_TRUE(IsWindowVisible(controler_));
  }

  static Broadcasts& Heard() { return viewer_->heard(); }

  // Rests the pointer on the controller's button `id`, then runs xdotool
  // with `arguments` there. A button under the pointer before holds the
  // capture until the pointer has left it: the press waits for that.
  void OnButton(int id, const std::string& arguments) {
    const HWND button = GetDlgItem(controler_, id);
    int status = -1;
    x_testing::RunPumping("xdotool mousemove " + Centre(button), &status);
    ASSERT_EQ(status, 0);
    x_testing::PumpUntil([&] { return GetCapture() == 0 || GetCapture() == button; });
    x_testing::RunPumping("xdotool " + arguments, &status);
    ASSERT_EQ(status, 0) << arguments;
  }

  // The main map's centre and scale.
  struct View {
    LONG longitude = 0, latitude = 0, scale = 0;
    bool operator==(const View&) const = default;
  };
  View MapView() const {
    View view;
    const auto map = viewer_->Component<ITarkelMapWindow>(&IApplicationCommand::get_TarkelMainMap);
    map->get_Longitude(&view.longitude);
    map->get_Latitude(&view.latitude);
    map->get_RealScale(&view.scale);
    return view;
  }
  // Waits until a screen the map began after `screens` had ended is drawn
  // and nothing is loading. A view the map holds already needs no screen:
  // only for a place the map has not shown before.
  static void AwaitScreen(int screens) {
    x_testing::PumpUntil([&] { return Heard().screens > screens && Heard().loading == 0; });
  }

  // Opens the pane of the controller's button `id` with `steps` at the end
  // of its page; the lines the steps reported. A picture of the pane goes to
  // the artifacts as `picture`.png, taken once the page shows.
  std::vector<std::string> OpenPane(int id, const std::string& steps, const std::string& picture) {
    WriteFile(viewer_->plugins() / "test_steps.js", zn_testing::PageSteps(steps));
    const size_t reports = Heard().reports.size();
    OnButton(id, "click 1");
    x_testing::PumpUntil([&] { return Heard().reports.size() > reports; });
    EXPECT_TRUE(Heard().pane_open);
    EXPECT_EQ(IsDlgButtonChecked(controler_, id), BST_CHECKED);
    x_testing::PumpUntil([&] { return IsWindowVisible(function_); });
    AwaitPanePicture(picture);
    return zn_testing::ReportLines(Heard().reports.back());
  }

  // Pictures of the function window until its page shows: the page's own
  // background in the pane's corner, and not the previous page.
  void AwaitPanePicture(const std::string& name) {
    RECT area, pane;
    GetWindowRect(function_, &area);
    GetWindowRect(GetDlgItem(function_, 202), &pane);
    const fs::path path = x_testing::ArtifactFolder("zennet_panes_x_test") / (name + ".png");
    for (;;) {
      const x_testing::Picture shown = x_testing::Screenshot(path, &area);
      if (shown.rgb.empty()) continue;
      const bool page = shown.At(pane.left - area.left + 3, pane.top - area.top + 3) == 0xF4F6F8;
      if (page && shown.rgb != last_pane_.rgb) {
        last_pane_ = shown;
        return;
      }
    }
  }

  // A picture of the main map, the windows above it left out (black).
  x_testing::Picture MapPicture(const std::string& name) const {
    const HWND map = viewer_->Window(&IApplicationCommand::get_TarkelMainMap);
    RECT area;
    GetWindowRect(map, &area);
    x_testing::Picture picture =
        x_testing::Screenshot(x_testing::ArtifactFolder("zennet_panes_x_test") / (name + ".png"), &area);
    for (const HWND above : {controler_, function_}) {
      RECT rect;
      if (!IsWindowVisible(above) || !GetWindowRect(above, &rect)) continue;
      for (int y = std::max(rect.top, area.top); y < std::min(rect.bottom, area.bottom); ++y)
        for (int x = std::max(rect.left, area.left); x < std::min(rect.right, area.right); ++x)
          std::fill_n(picture.rgb.begin() + ((y - area.top) * picture.width + (x - area.left)) * 3, 3, 0);
    }
    return picture;
  }

  static Viewer* viewer_;
  static x_testing::Picture last_pane_;
  HWND controler_ = 0;
  HWND function_ = 0;
};

Viewer* PanesXTest::viewer_ = nullptr;
x_testing::Picture PanesXTest::last_pane_;

TEST_F(PanesXTest, ControllerZoomsMovesGoesHomeAndSwitchesTheLine) {
  const View home = MapView();
  ASSERT_EQ(home.scale, 25000);
  OnButton(kZoomIn, "click 1");
  x_testing::PumpUntil([&] { return MapView().scale == 12500; });
  OnButton(kZoomOut, "click 1");
  x_testing::PumpUntil([&] { return MapView().scale == 25000; });
  EXPECT_EQ(Heard().scales, (std::vector<LONG>{12500, 25000})) << "one step a click";

  // Held, the north button moves the map north until it is let go.
  OnButton(kNorth, "mousedown 1");
  x_testing::PumpUntil([&] { return MapView().latitude > home.latitude; });
  OnButton(kNorth, "mouseup 1");
  x_testing::PumpUntil([&] { return !Heard().moves.empty() && Heard().moves.back() == "0 3"; });
  EXPECT_EQ(Heard().moves.front(), "0 1");
  EXPECT_EQ(MapView().longitude, home.longitude);

  OnButton(kHome, "click 1");
  x_testing::PumpUntil([&] { return MapView() == home; });

  OnButton(kOffline, "click 1");
  x_testing::PumpUntil([&] { return !Heard().logins.empty() && !Heard().logins.back(); });
  EXPECT_EQ(IsDlgButtonChecked(controler_, kOffline), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(controler_, kOnline), BST_UNCHECKED);
  // Set by the panel, the switch shows its check the same under the pointer
  // as once the pointer has left it.
  const HWND off = GetDlgItem(controler_, kOffline);
  RECT off_rect;
  GetWindowRect(off, &off_rect);
  const fs::path folder = x_testing::ArtifactFolder("zennet_panes_x_test");
  const x_testing::Picture under_pointer = x_testing::Screenshot(folder / "offline-under-pointer.png", &off_rect);
  int status = -1;
  x_testing::RunPumping("xdotool mousemove 0 0", &status);
  ASSERT_EQ(status, 0);
  x_testing::PumpUntil([&] { return GetCapture() != off; });
  EXPECT_EQ(x_testing::Screenshot(folder / "offline-left.png", &off_rect).rgb, under_pointer.rgb);
  RECT panel;
  GetWindowRect(controler_, &panel);
  x_testing::Screenshot(folder / "controler-offline.png", &panel);
  OnButton(kOnline, "click 1");
  x_testing::PumpUntil([&] { return Heard().logins.back(); });
  EXPECT_EQ(IsDlgButtonChecked(controler_, kOnline), BST_CHECKED);
  VARIANT_BOOL logged_in = VARIANT_FALSE;
  viewer_->Component<IZELRivurudev>(&IApplicationCommand::get_Rivurudev)->get_bLoginStatus(&logged_in);
  EXPECT_EQ(logged_in, VARIANT_TRUE);
  x_testing::Screenshot(folder / "controler-online.png", &panel);
}

TEST_F(PanesXTest, SearchFindsAPlaceAndTheMapMovesThere) {
  const std::vector<std::string> shown = OpenPane(kSearch, R"js(
  function first() { return document.querySelector('#results li'); }
  $('text').value = '新宿区'; $('form').requestSubmit();
  report.push(status(), first() ? first().textContent : 'none');
  first().click(); report.push(status());
)js",
                                                  "search");
  EXPECT_EQ(shown, (std::vector<std::string>{"1件見つかりました。地点を選ぶと地図が移動します。", "新宿区東京都新宿区",
                                             "新宿区 に移動しました。"}));
  EXPECT_EQ(MapView(), (View{128750867, 32895372, 25000}));
}

TEST_F(PanesXTest, FavoritesAreAddedRenamedRemovedAndJumpedTo) {
  const int screens = Heard().screens;
  const std::vector<std::string> shown = OpenPane(kFavorites, R"js(
  function titles() {
    return Array.prototype.map.call(document.querySelectorAll('#favorites li'), function (li) {
      return li.dataset.title;
    }).join(', ');
  }
  function pick(title) { document.querySelector('#favorites li[data-title="' + title + '"]').click(); }
  report.push(titles());
  $('title').value = '新宿'; $('add').click(); report.push(status(), titles());
  pick('新宿'); $('newTitle').value = '都庁'; $('rename').click(); report.push(status(), titles());
  pick('東京駅'); $('remove').click(); $('confirmYes').click(); report.push(status(), titles());
  pick('大阪駅'); $('jump').click(); report.push(status());
)js",
                                                  "favorites");
  EXPECT_EQ(shown, (std::vector<std::string>{"大阪駅, 東京駅", "「新宿」を追加しました。", "新宿, 大阪駅, 東京駅",
                                             "「新宿」を「都庁」に変更しました。", "大阪駅, 都庁, 東京駅",
                                             "「東京駅」を削除しました。", "大阪駅, 都庁", "大阪駅 に移動しました。"}));
  automation::Bstr folder;
  ASSERT_EQ(viewer_->Component<IZORUserFolder>(&IApplicationCommand::get_UserFolder)
                ->get_FavoritesFolder(folder.ReleaseAndGetAddressOf()),
            S_OK);
  const fs::path favorites = kernel::Utf16ToUtf8Lossy(folder.View());
  EXPECT_TRUE(fs::exists(favorites / "都庁.llx"));
  EXPECT_FALSE(fs::exists(favorites / "新宿.llx"));
  EXPECT_FALSE(fs::exists(favorites / "東京駅.llx"));
  // The search left the map at Shinjuku, which the new favorite keeps.
  EXPECT_NE(ReadFile(favorites / "都庁.llx").find("<Longitude>128750867</Longitude>"), std::string::npos);
  EXPECT_EQ(MapView(), (View{124872960, 31981568, 25000})) << "at Osaka station";
  AwaitScreen(screens);  // far from every place before
}

TEST_F(PanesXTest, DisplaySettingsChangeTheMap) {
  const x_testing::Picture before = MapPicture("display-before");
  const std::vector<std::string> shown = OpenPane(kDisplay, R"js(
  report.push(['CenterMark', 'LGage', 'Division'].map(function (id) { return id + '=' + $(id).checked; }).join(' '),
              $('Palette').value);
  $('CenterMark').click();
  choose('Palette', '明るい');
  report.push(status());
)js",
                                                  "display");
  EXPECT_EQ(shown,
            (std::vector<std::string>{"CenterMark=true LGage=true Division=false", "標準", "設定を変更しました。"}));
  const auto profile = viewer_->Component<IZORUserProfile>(&IApplicationCommand::get_UserProfile);
  automation::Bstr palette;
  profile->get_Palette(palette.ReleaseAndGetAddressOf());
  EXPECT_EQ(palette.View(), u"明るい");
  // The map reloads and shows the other colours: pictures until a quarter
  // of it looks other than before.
  for (;;) {
    const x_testing::Picture after = MapPicture("display-after");
    ASSERT_EQ(after.rgb.size(), before.rgb.size());
    size_t changed = 0;
    for (size_t i = 0; i < after.rgb.size(); i += 3)
      changed += !std::equal(&after.rgb[i], &after.rgb[i + 3], &before.rgb[i]);
    if (changed > after.rgb.size() / 3 / 4) break;
  }
}

TEST_F(PanesXTest, EnvironmentShowsTheCacheAndTheLineAndClosesAgain) {
  const std::vector<std::string> shown = OpenPane(kEnvironment, R"js(
  report.push($('cacheSize').value, $('lineState').textContent, String($('online').checked));
)js",
                                                  "environment");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1], "オンラインで地図を表示しています。");
  EXPECT_EQ(shown[2], "true");
  OnButton(kEnvironment, "click 1");
  x_testing::PumpUntil([&] { return !Heard().pane_open && !IsWindowVisible(function_); });
  EXPECT_EQ(IsDlgButtonChecked(controler_, kEnvironment), BST_UNCHECKED);
}

TEST_F(PanesXTest, PagesFromElsewhereHaveNoWindowExternal) {
  const size_t reports = Heard().reports.size();
  const std::string url = "file://" + (viewer_->plugins() / "framed.html").string();
  ASSERT_EQ(viewer_->commands()->ShowFunctionWindow(automation::Bstr::FromUtf8(url).Get(), VARIANT_TRUE), S_OK);
  x_testing::PumpUntil([&] { return Heard().reports.size() > reports; });
  EXPECT_EQ(Heard().reports.back(), "frame undefined refused");
}

}  // namespace
