// The installed function pages in the real web engine on a private X
// server, behind the pane's window.external with a recording frame, the
// real favorites, profile and search components with the search stand-in,
// and a search object answering with replies the test chose.
// A step script added to the end of each page uses it as a user does
// (fields, buttons, list items) and reports what the page showed.
#include <TarkelSearch/TarkelSearch.h>
#include <automation/bstr.h>
#include <browser/web_browser.h>
#include <com/activation.h>
#include <gtest/gtest.h>
#include <kernel/codepage.h>
#include <registry/registry.h>
#include <user/user.h>
#include <zn_testing/page_steps.h>
#include <zn_testing/script_call.h>
#include <zn_testing/temp_root.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pages_test/pages_host.h"
#include "servers.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a caller's search for text in it
// simply finds nothing. Binary mode keeps the bytes as they are.
std::string ReadFile(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives each test its own copy of the pages, its own frame, host and window. A test puts the
// components its page needs on the frame, calls Run once with the user's steps, then compares the
// returned lines, the recorded commands and the files or objects left behind.
class PagesXTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Done once, before the first test creates its window or browser.
    browser::WebBrowser::PrepareProcess();
    x_testing::Presenter();
  }

  void SetUp() override {
    // Run edits the page it shows, so the tests work on a copy and leave the source folder
    // unchanged. The Japanese folder name also puts non-ASCII characters into the page's file URL.
    plugins_ = root_.path() / "製品" / "Plugins";
    fs::create_directories(plugins_.parent_path());
    fs::copy(PLUGINS_SOURCE, plugins_, fs::copy_options::recursive);
    host_->Attach(frame_.Get());
    // Run's screenshot rectangle depends on this place and size: 100 + 400 and 100 + 330 give its
    // right and bottom edges, 500 and 430.
    window_ = CreateWindowExW(0, u"STATIC", u"pane", WS_POPUP, 100, 100, 400, 330, 0, 0, 0, nullptr);
    ASSERT_TRUE(window_);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
  }
  void TearDown() override {
    // The browser goes before the window it was created in, and before the host its page calls
    // through window.external is detached.
    browser_.reset();
    DestroyWindow(window_);
    host_->Detach();
  }

  // A component of the build tree made by its programmatic identifier.
  static com::ComPtr<IDispatch> Component(const char16_t* progid) {
    CLSID clsid{};
    // The ASSERT macros cannot be used in a function that returns a value, so a failure is
    // recorded here and the caller gets an empty pointer.
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    com::ComPtr<IDispatch> object;
    EXPECT_EQ(com::CreateInstance(clsid, &object), S_OK);
    return object;
  }

  // Shows the page with the step script at its end and waits for the
  // steps' report; a picture of the page goes to the artifacts.
  std::vector<std::string> Run(const std::string& page, const std::string& steps, const std::string& picture,
                               browser::BrowserOptions options = {}) {
    const fs::path file = plugins_ / page;
    std::string html = ReadFile(file);
    // Placed before the last closing body tag, the script runs once the page's elements and own
    // scripts are there. The relative path fits pages one folder below plugins_, such as
    // Display/display_top.html. A page without that tag makes replace throw, since rfind then
    // gives npos.
    html.replace(html.rfind("</body>"), 0, "<script src=\"../test_steps.js\"></script>\n");
    WriteFile(file, html);
    WriteFile(plugins_ / "test_steps.js", zn_testing::PageSteps(steps));

    // Host implements both the page's interface and the frame's listener interface; the cast picks
    // the one the page is to see.
    options.external = static_cast<IPagesTestHost*>(host_.Get());
    options.trusted_folder = plugins_;
    browser_ = browser::WebBrowser::Create(window_, RECT{0, 0, 400, 330}, std::move(options));
    EXPECT_TRUE(browser_);
    if (!browser_) return {};
    EXPECT_EQ(browser_->Navigate(kernel::Utf8ToUtf16Lossy("file://" + file.string())), S_OK);
    // The host is new for each test and its report starts empty, so the first non-empty text is
    // this page's, delivered through Host::OnNavigate.
    x_testing::PumpUntil([&] { return !host_->report().empty(); });
    // The engine paints on its own schedule, the page's background before
    // what is on it: pictures until the background shows in the pane's
    // corner and something else on it.
    const fs::path path = x_testing::ArtifactFolder("pages") / (picture + ".png");
    // The window's rectangle in screen coordinates; positions in the picture below count from its
    // top left corner instead.
    const RECT pane{100, 100, 500, 430};
    const auto shows_page = [](const x_testing::Picture& shot) {
      constexpr uint32_t kBackground = 0xF4F6F8;
      // The point 395, 325 lies five pixels in from the right and bottom edges of the 400 by 330
      // picture. The second test rejects a picture that is background throughout, taken before the
      // content was painted.
      return shot.At(395, 325) == kBackground && !shot.Only(kBackground, RECT{0, 0, shot.width, shot.height});
    };
    while (!shows_page(x_testing::Screenshot(path, &pane))) {
    }
    return zn_testing::ReportLines(kernel::Utf16ToUtf8Lossy(host_->report()));
  }

  // The frame's commands other than its getters.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    // Getters are left out because a page may read state any number of times. The order of the
    // rest is kept, and the Navigate that carries the report comes last, which the tests allow for
    // when they count from the end.
    for (const std::string& call : frame_->calls())
      if (call.rfind("get_", 0) != 0) out.push_back(call);
    return out;
  }

  // Declared first, so the registry root is in place before the other members are made and
  // outlasts them on destruction.
  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir root_;
  fs::path plugins_;
  com::ComPtr<zn_fakes::FakeFrame> frame_ = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<pages_test::Host> host_ = com::Make<pages_test::Host>();
  HWND window_ = 0;
  std::unique_ptr<browser::WebBrowser> browser_;
};

TEST_F(PagesXTest, FavoritesAreAddedRenamedRemovedAndJumpedTo) {
  const fs::path folder = root_.path() / "Favorites";
  // The test adds, renames and deletes favorite files, so it needs a folder of its own.
  fs::copy(DEFAULT_FAVORITES, folder);
  zn_testing::ScriptObject favorites(Component(u"Vlr.ZendraNet.App.TarkelFavorites"));
  ASSERT_EQ(favorites.Put(u"FullPath", kernel::Utf8ToUtf16Lossy(folder.string()).c_str()), S_OK);
  com::ComPtr<IObjectWithSite> site;
  ASSERT_EQ(favorites.get()->QueryInterface(IObjectWithSite::iid, site.ReleaseAndGetVoidAddress()), S_OK);
  // Connects the component to the recording frame; the site is cleared again at the end of the
  // test so the two do not keep holding each other.
  ASSERT_EQ(site->SetSite(frame_->site()), S_OK);
  frame_->SetComponent(zn_fakes::FakeFrame::Component::Favorites, favorites.get());
  // The page adds a favorite at the map's current view, so these numbers return later: the scale
  // as 1/12,500 in the list, the longitude in the saved file.
  host_->map->longitude = 128761088, host_->map->latitude = 32836352, host_->map->scale = 12500;

  const std::vector<std::string> shown = Run("Favorites/favorites_top.html", R"js(
  function titles() {
    return Array.prototype.map.call(document.querySelectorAll('#favorites li'), function (li) {
      return li.dataset.title + ' ' + li.querySelector('.sub').textContent;
    }).join(', ');
  }
  function pick(title) { document.querySelector('#favorites li[data-title="' + title + '"]').click(); }
  report.push(titles());
  $('title').value = '自宅'; $('add').click(); report.push(status(), titles());
  $('title').value = 'a/b'; $('add').click(); report.push(status());
  $('title').value = '大阪駅'; $('add').click(); report.push(status());
  pick('自宅'); $('newTitle').value = '実家'; $('rename').click(); report.push(status(), titles());
  pick('東京駅'); $('remove').click(); report.push($('confirmText').textContent);
  $('confirmYes').click(); report.push(status(), titles());
  pick('大阪駅'); $('jump').click(); report.push(status());
)js",
                                             "favorites");
  // A new favorite heads the list and keeps its place when renamed. The refused titles, one with a
  // slash and one a duplicate, add nothing, so the list after the rename still has three entries.
  const std::vector<std::string> expected = {
      "大阪駅 1/25,000, 東京駅 1/25,000",
      "「自宅」を追加しました。",
      "自宅 1/12,500, 大阪駅 1/25,000, 東京駅 1/25,000",
      "名前に \\ / : * ? \" < > | は使えません。",
      "「大阪駅」は既に登録されています。",
      "「自宅」を「実家」に変更しました。",
      "実家 1/12,500, 大阪駅 1/25,000, 東京駅 1/25,000",
      "「東京駅」を削除しますか？",
      "「東京駅」を削除しました。",
      "実家 1/12,500, 大阪駅 1/25,000",
      "大阪駅 に移動しました。",
  };
  EXPECT_EQ(shown, expected);

  // The files follow, and the map went to the favorite's place.
  EXPECT_TRUE(fs::exists(folder / "実家.llx"));
  EXPECT_FALSE(fs::exists(folder / "自宅.llx"));
  EXPECT_FALSE(fs::exists(folder / "東京駅.llx"));
  // The renamed file must still hold the longitude the favorite was added with.
  EXPECT_NE(ReadFile(folder / "実家.llx").find("<Longitude>128761088</Longitude>"), std::string::npos);
  std::smatch osaka;
  // The expected place is read from the favorite's own file, not written into the test. The text
  // needs a named variable because the match results point into it.
  const std::string osaka_file = ReadFile(folder / "大阪駅.llx");
  ASSERT_TRUE(
      std::regex_search(osaka_file, osaka, std::regex("<Longitude>(\\d+)</Longitude>\\s*<Latitude>(\\d+)</Latitude>")));
  const std::vector<std::string> commands = Commands();
  // The last command is the report's Navigate, so the three before it belong to the jump.
  const std::vector<std::string> jump(commands.end() - 4, commands.end() - 1);
  EXPECT_EQ(jump, (std::vector<std::string>{
                      "SetPosition(" + osaka[1].str() + ", " + osaka[2].str() + ")", "SetRealScale(25000)",
                      "AddHistory(" + osaka[1].str() + ", " + osaka[2].str() + ", 25000, \"大阪駅\")"}));
  site->SetSite(nullptr);
}

TEST_F(PagesXTest, DisplaySettingsReachTheProfileAndTheMaps) {
  const fs::path settings = root_.path() / "ZenNet.xml";
  // The page writes its changes back to this file, so it is a copy of the defaults.
  fs::copy(DEFAULT_SETTINGS, settings);
  zn_testing::ScriptObject profile(Component(u"Vlr.ZendraNet.App.ZORUserProfile"));
  ASSERT_EQ(profile.Put(u"FilePath", kernel::Utf8ToUtf16Lossy(settings.string()).c_str()), S_OK);
  frame_->SetComponent(zn_fakes::FakeFrame::Component::UserProfile, profile.get());

  const std::vector<std::string> shown = Run("Display/display_top.html", R"js(
  report.push(['CenterMark', 'LGage', 'Division'].map(function (id) { return id + '=' + $(id).checked; }).join(' '),
              $('Palette').value);
  $('Division').click();
  choose('Palette', '明るい');
  report.push(status());
)js",
                                             "display");
  EXPECT_EQ(shown,
            (std::vector<std::string>{"CenterMark=true LGage=true Division=false", "標準", "設定を変更しました。"}));
  // One SetDisp for the Division click and one for the Palette choice, then the Navigate that
  // delivered the report.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"SetDisp()", "SetDisp()",
                                                  "Navigate(\"" + kernel::Utf16ToUtf8Lossy(host_->report()) + "\")"}));
  const std::string written = ReadFile(settings);
  EXPECT_NE(written.find("<Division>true</Division>"), std::string::npos) << written;
  EXPECT_NE(written.find("<Palette>明るい</Palette>"), std::string::npos) << written;
  // A setting the steps did not touch must survive the rewriting of the file.
  EXPECT_NE(written.find("<CenterMark>true</CenterMark>"), std::string::npos) << written;
}

TEST_F(PagesXTest, EnvironmentSetsTheCacheSizeAndSwitchesOffline) {
  const std::vector<std::string> shown = Run("Environment/environment_top.html", R"js(
  report.push($('cacheSize').value, $('lineState').textContent);
  $('cacheSize').value = '200'; $('applyCache').click(); report.push(status());
  $('cacheSize').value = '5'; $('applyCache').click(); report.push(status(), $('cacheSize').value);
  $('offline').click(); report.push($('lineState').textContent, String($('online').checked));
)js",
                                             "environment");
  // The size 5 is refused and the field returns to 200, the last accepted value. The closing
  // "false" is the online choice, no longer checked after the click on offline.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"50", "オンラインで地図を表示しています。", "保存領域を200MBに変更しました。",
                                      "保存領域は10MB以上の整数で指定してください。", "200",
                                      "オフラインです。保存済みの地図を表示します。", "false"}));
  EXPECT_EQ(host_->map->cache_mb, 200);
  EXPECT_FALSE(host_->login->logged_in);
  const std::vector<std::string> commands = Commands();
  // The click sends the request to the frame; Host::OnRequestRivurudev then marks the login as
  // logged out and sends the completion itself. Both carry 0, which is VARIANT_FALSE.
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 2),
            (std::vector<std::string>{"RequestRivurudev(0)", "CompletedRivurudev(0)"}));
}

// The steps submit the form four times but use up three replies: the first submit has no text and
// stops at a message before a search object is made.
TEST_F(PagesXTest, SearchListsWhatTheServiceFoundAsTextAndMovesTheMap) {
  // One reply per search the page runs, in order.
  std::vector<std::u16string> replies = {
      u"<poix version=\"2.0\"></poix>",
      u"<poix><poi>",
      u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><poix version=\"2.0\"><format><datum>wgs84</datum>"
      u"<unit>degree</unit></format>"
      u"<poi><point><pos><lat>35.6937632</lat><lon>139.7036319</lon></pos></point>"
      u"<name><nb>&lt;b&gt;新宿&lt;/b&gt;区 &amp; \"x\"</nb></name><address>東京都新宿区</address></poi>"
      u"<poi><point><pos><lat>35.69</lat><lon>139.70</lon></pos></point><name><nb>西新宿</nb></name></poi></poix>",
  };
  // Keeps the objects alive after the page has finished with them, so that what they were asked
  // can be checked.
  std::vector<com::ComPtr<pages_test::SearchObject>> made;
  browser::BrowserOptions options;
  options.event_interfaces = {&IPagesTestSearchEvents::dispatch_info()};
  options.creator = [&](const std::u16string& progid, IDispatch** object) -> HRESULT {
    // Other identifiers are refused, and so is a fourth search object, since there is no reply
    // left for it.
    if (progid != u"Vlr.ZendraNet.App.SearchObj.1" || made.size() == replies.size()) return REGDB_E_CLASSNOTREG;
    made.push_back(com::Make<pages_test::SearchObject>());
    // The new object is already in the list, so the first one has size 1 and takes replies[0].
    made.back()->reply = replies[made.size() - 1];
    *object = static_cast<IPagesTestSearch*>(made.back().Get());
    (*object)->AddRef();
    return S_OK;
  };
  // The centre for the search around the map; it reaches the search object latitude first, as "AR
  // 32836352 128761088 3000".
  host_->map->longitude = 128761088, host_->map->latitude = 32836352, host_->map->scale = 25000;

  const std::vector<std::string> shown = Run("ZUMSearch/zumsearch_top.html", R"js(
  function items() { return document.querySelectorAll('#results li'); }
  $('form').requestSubmit(); report.push(status());
  choose('kind', 'Around'); choose('radius', '3000'); $('form').requestSubmit(); report.push(status());
  choose('kind', 'Tel'); $('text').value = '03-1234-5678'; $('form').requestSubmit(); report.push(status());
  choose('kind', 'Name'); choose('prefecture', '13'); $('text').value = '新宿区'; $('form').requestSubmit();
  report.push(status(), items().length);
  report.push(items()[0].textContent, String(document.querySelector('#results b')));
  items()[0].click(); report.push(status());
)js",
                                             "search", std::move(options));
  // An empty result and a cut-off document must give different messages. The last reply has
  // escaped tags in a name: they must appear as plain characters, and "null" shows that no b
  // element came of them.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "検索する文字を入力してください。", "該当する地点は見つかりませんでした。",
                       "検索結果を読み取れませんでした。", "2件見つかりました。地点を選ぶと地図が移動します。", "2",
                       "<b>新宿</b>区 & \"x\"東京都新宿区", "null", "<b>新宿</b>区 & \"x\" に移動しました。"}));
  ASSERT_EQ(made.size(), 3u);
  // Numbers come from the object's single counter: the around condition is 0, the restriction
  // built on it 1, and the set 2. So restriction 1 is registered in set 2, and set 2 is searched.
  EXPECT_EQ(made[0]->asked, (std::vector<std::string>{"0 AR 32836352 128761088 3000", "1 AR of 0", "2 RS 1",
                                                      "register 1 in 2", "search 2 HTTP_ON"}));
  EXPECT_EQ(made[1]->asked[0], "0 PR Tel == 03-1234-5678");
  // The prefecture adds a second condition, so the set is made for two. Restrictions 1 and 3 are
  // registered in it, not the conditions 0 and 2 they were built from.
  EXPECT_EQ(made[2]->asked,
            (std::vector<std::string>{"0 PR Name == 新宿区", "1 PR of 0", "2 PR PrefCode == 13", "3 PR of 2", "4 RS 2",
                                      "register 1 in 4", "register 3 in 4", "search 4 HTTP_ON"}));
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 3u);
  // No command comes before the click on the result, so its three stand at the front. The reply's
  // degrees become map units at 921600 to the degree, fraction dropped: 139.7036319 gives
  // 128750867.16 and so 128750867, and 35.6937632 gives 32895372.
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 3),
            (std::vector<std::string>{"SetPosition(128750867, 32895372)", "SetRealScale(25000)",
                                      "AddHistory(128750867, 32895372, 25000, \"<b>新宿</b>区 & \"x\"\")"}));
}

TEST_F(PagesXTest, SearchFindsAPlaceAndTheMapMovesThere) {
  inet_testing::ChildProcess service({ZN_PYTHON, SEARCH_SERVICE, "--port", "0"}, true);
  // The service is started with port 0, so the real port is taken from its first output line,
  // after five leading characters.
  const std::string url = "http://127.0.0.1:" + service.first_line().substr(5) + "/Zendra/srch-bin/searchspot.cgi";
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmora Corporation\\ZendraNet\\1.0\\ZUMSearch", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The search address must be in the registry before the page runs. The size counts the
  // terminating null, which a REG_SZ value includes.
  ASSERT_EQ(RegSetValueEx(key, "SearchMethod", 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()),
                          static_cast<DWORD>(url.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Runtime files of this process go to the test's temporary folder; set before Run so that the
  // browser and components start with it.
  setenv("XDG_RUNTIME_DIR", root_.path().c_str(), 1);
  browser::BrowserOptions options;
  // With no creator set, SearchObject takes no part here, and the events described are those of
  // the real search component.
  options.event_interfaces = {&_ISearchObjEvents::dispatch_info()};

  // The name is searched again at the end because the result to click must come from a search that
  // succeeded, not from the refused postal code before it.
  const std::vector<std::string> shown = Run("ZUMSearch/zumsearch_top.html", R"js(
  function first() { return document.querySelector('#results li'); }
  $('text').value = '新宿区'; $('form').requestSubmit();
  report.push(status(), first() ? first().textContent : 'none');
  choose('kind', 'ZipCode'); $('text').value = '100-0005'; $('form').requestSubmit();
  report.push(first() ? first().textContent : 'none');
  choose('kind', 'ZipCode'); $('text').value = '100'; $('form').requestSubmit();
  report.push(status());
  choose('kind', 'Name'); $('text').value = '新宿区'; $('form').requestSubmit();
  first().click(); report.push(status());
)js",
                                             "search-service", std::move(options));
  // Stops the test here if a line is missing, since the checks below index all five.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], "1件見つかりました。地点を選ぶと地図が移動します。");
  EXPECT_EQ(shown[1], "新宿区東京都新宿区");
  EXPECT_EQ(shown[2], "丸の内〒100-0005 東京都千代田区丸の内");
  // "100" has three digits and is refused, while "100-0005" above has seven and is found.
  EXPECT_EQ(shown[3], "検索条件が正しくありません。郵便番号は7桁の数字で入力してください。");
  EXPECT_EQ(shown[4], "新宿区 に移動しました。");
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(commands.end() - 4, commands.end() - 1),
            (std::vector<std::string>{"SetPosition(128750867, 32895372)", "SetRealScale(25000)",
                                      "AddHistory(128750867, 32895372, 25000, \"新宿区\")"}));
}

}  // namespace
