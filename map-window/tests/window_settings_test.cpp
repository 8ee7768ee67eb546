#include <map_window/display_settings.h>
#include <map_window/hit_test.h>
#include <map_window/server_settings.h>

#include <registry/registry.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zn_fakes/fake_map_engine.h>
#include <zn_testing/temp_root.h>

#include <optional>
#include <string>
#include <variant>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Value = std::variant<std::string, DWORD>;

struct NamedValue {
  const char* name;
  Value value;
};

// Writes the values under the map settings key of version `major`.
void WriteMapKey(int major, std::initializer_list<NamedValue> values) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, map_window::MapSettingsKeyPath(major).c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const NamedValue& v : values) {
    if (const std::string* text = std::get_if<std::string>(&v.value))
      RegSetValueEx(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                    static_cast<DWORD>(text->size() + 1));
    else
      RegSetValueEx(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&std::get<DWORD>(v.value)), 4);
  }
  RegCloseKey(key);
}

TEST(ServerSettings, VersionsKeyPathTakesTheFirstNumber) {
  struct Case {
    std::u16string_view version;
    int major;
  };
  for (const Case& c : {Case{u"1, 0, 2, 15", 1}, Case{u"12, 3, 0, 0", 12}, Case{u"3", 3}, Case{u"", 0},
                        Case{u"beta", 0}, Case{u" 4, 1, 1, 1", 4}})
    EXPECT_EQ(map_window::ProductMajorVersion(c.version), c.major) << std::string(c.version.begin(), c.version.end());
  EXPECT_EQ(map_window::MapSettingsKeyPath(1), "Software\\Velmora Corporation\\ZendraNet\\1.0\\Map");
}

TEST(ServerSettings, UrlsAreTakenOnlyAsHttpOrHttpsWithAHostAndNoUserInfo) {
  struct Case {
    std::u16string_view url;
    bool accepted;
  };
  for (const Case& c :
       {Case{u"http://maps.example/cgi-bin/GetDisp.cgi?", true}, Case{u"HTTPS://maps.example:8443/x?", true},
        Case{u"https://127.0.0.1/", true}, Case{u"https://user:pw@maps.example/", false},
        Case{u"https://@maps.example/", false}, Case{u"http://maps.example@evil.example/", false},
        Case{u"ftp://maps.example/", false}, Case{u"file:///etc/passwd", false}, Case{u"https:///path", false},
        Case{u"https://:443/", false}, Case{u"maps.example/GetDisp.cgi?", false}, Case{u"", false},
        Case{u"https://maps.example/a@b", true}})
    EXPECT_EQ(map_window::IsAcceptedServerUrl(c.url), c.accepted) << std::string(c.url.begin(), c.url.end());
}

TEST(ServerSettings, WithoutTheKeyTheBuiltInServerIsUsed) {
  zn_testing::ScopedRegistryRoot root;
  const map_window::ServerSettings settings = map_window::ReadServerSettings(1, map_window::PortSetting::kRead);
  EXPECT_EQ(settings.map_url, u"https://localhost/cgi-bin/zendra/GetDisp.cgi?");
  EXPECT_EQ(settings.scale_url, u"https://localhost/cgi-bin/zendra/GetScaleMask.cgi?");
  EXPECT_EQ(settings.division_url, u"https://localhost/cgi-bin/zendra/GetLandName.cgi?");
  EXPECT_EQ(settings.port, 443);
}

TEST(ServerSettings, EachValueReplacesOnlyItsOwnSetting) {
  zn_testing::ScopedRegistryRoot root;
  WriteMapKey(1, {{"ScaleURL", std::string("http://127.0.0.1:8080/scale?")}});
  WriteMapKey(2, {{"MapURL", std::string("https://maps.example/disp?")},
                  {"DivisionURL", std::string("https://maps.example/land?")},
                  {"Port", DWORD{8443}}});

  map_window::ServerSettings one = map_window::ReadServerSettings(1, map_window::PortSetting::kRead);
  EXPECT_EQ(one.map_url, map_window::kBuiltInMapUrl);
  EXPECT_EQ(one.scale_url, u"http://127.0.0.1:8080/scale?");
  EXPECT_EQ(one.division_url, map_window::kBuiltInDivisionUrl);
  EXPECT_EQ(one.port, 443);

  map_window::ServerSettings two = map_window::ReadServerSettings(2, map_window::PortSetting::kRead);
  EXPECT_EQ(two.map_url, u"https://maps.example/disp?");
  EXPECT_EQ(two.scale_url, map_window::kBuiltInScaleUrl);
  EXPECT_EQ(two.division_url, u"https://maps.example/land?");
  EXPECT_EQ(two.port, 8443);
  // The sub map sets no port.
  EXPECT_EQ(map_window::ReadServerSettings(2, map_window::PortSetting::kIgnored).port, 443);
  // Another version's key is not read.
  EXPECT_EQ(map_window::ReadServerSettings(3, map_window::PortSetting::kRead).map_url, map_window::kBuiltInMapUrl);
}

TEST(ServerSettings, UnusableValuesLeaveTheBuiltInOnes) {
  struct Case {
    const char* what;
    NamedValue value;
  };
  const std::string long_url = "https://maps.example/" + std::string(491, 'a');  // 512 bytes and a terminator
  const std::string longest_url = "https://maps.example/" + std::string(490, 'a');
  for (const Case& c : {Case{"port 0", {"Port", DWORD{0}}}, Case{"port 65536", {"Port", DWORD{65536}}},
                        Case{"port 65616", {"Port", DWORD{65616}}}, Case{"port as text", {"Port", std::string("80")}},
                        Case{"user info", {"MapURL", std::string("https://me:secret@maps.example/")}},
                        Case{"other scheme", {"MapURL", std::string("ftp://maps.example/")}},
                        Case{"512 bytes", {"MapURL", long_url}}, Case{"number as URL", {"MapURL", DWORD{1}}}}) {
    SCOPED_TRACE(c.what);
    zn_testing::ScopedRegistryRoot root;
    WriteMapKey(1, {c.value});
    const map_window::ServerSettings settings = map_window::ReadServerSettings(1, map_window::PortSetting::kRead);
    EXPECT_EQ(settings.map_url, map_window::kBuiltInMapUrl);
    EXPECT_EQ(settings.port, 443);
  }
  zn_testing::ScopedRegistryRoot root;
  WriteMapKey(1, {{"MapURL", longest_url}, {"Port", DWORD{65535}}});
  const map_window::ServerSettings settings = map_window::ReadServerSettings(1, map_window::PortSetting::kRead);
  EXPECT_EQ(settings.map_url.size(), 511u);
  EXPECT_EQ(static_cast<uint16_t>(settings.port), 65535);
}

TEST(DisplaySettings, PalettesAreFoundByPlainNameInThePalettesFolder) {
  struct Case {
    std::u16string_view name;
    std::u16string_view path;
  };
  for (const Case& c : {Case{u"明るい", u"/p/明るい.plx"}, Case{u"night.v2", u"/p/night.v2.plx"}, Case{u"", u""},
                        Case{u".", u""}, Case{u"..", u""}, Case{u"../x", u""}, Case{u"/etc/x", u""}, Case{u"a\\b", u""},
                        Case{std::u16string_view(u"a\0b", 3), u""}})
    EXPECT_EQ(map_window::PalettePath(u"/p", c.name), c.path);
}

TEST(DisplaySettings, AppliedSettingsImportThePaletteAndColourTheBoundaries) {
  zn_fakes::FakeMapEngine engine;
  map_window::DisplaySettings settings;
  settings.palette = u"明るい";
  settings.division = true;
  map_window::ApplyDisplaySettings(engine.vector.Get(), u"/p", settings);
  // The boundaries' object index is 30, as the windows have always set it.
  EXPECT_THAT(engine.log->calls,
              ElementsAre("vector.ImportPalette(\"/p/明るい.plx\")", "vector.SetObjectColor(30, 255)"));

  engine.log->calls.clear();
  settings.palette = u"../../secret";
  settings.division = false;
  map_window::ApplyDisplaySettings(engine.vector.Get(), u"/p", settings);
  EXPECT_THAT(engine.log->calls, IsEmpty());
}

TEST(HitTest, MapAreaSizingCornerAndCaptionWithTheirCursors) {
  using map_window::HitCursor;
  const RECT body{4, 30, 660, 460};
  const RECT corner{656, 464, 672, 480};
  struct Case {
    POINT point;
    bool dragging;
    bool maximized;
    LRESULT code;
    HitCursor cursor;
  };
  for (const Case& c : {
           Case{{4, 30}, false, false, map_window::kHitClient, HitCursor::kBody},
           Case{{659, 459}, false, false, map_window::kHitClient, HitCursor::kBody},
           Case{{300, 200}, true, false, map_window::kHitClient, HitCursor::kUnchanged},
           Case{{660, 200}, false, false, map_window::kHitCaption, HitCursor::kArrow},
           Case{{0, 0}, true, false, map_window::kHitCaption, HitCursor::kUnchanged},
           Case{{-5, -5}, false, false, map_window::kHitCaption, HitCursor::kArrow},
           Case{{660, 470}, false, false, map_window::kHitBottomRight, HitCursor::kSizeNwse},
           Case{{671, 479}, true, false, map_window::kHitBottomRight, HitCursor::kSizeNwse},
           Case{{660, 470}, false, true, map_window::kHitBottomRight, HitCursor::kArrow},
           Case{{672, 480}, false, false, map_window::kHitCaption, HitCursor::kArrow},
       }) {
    const map_window::HitTest hit = map_window::ClassifyHit(c.point, body, corner, c.dragging, c.maximized);
    EXPECT_EQ(hit.code, c.code) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hit.cursor, c.cursor) << c.point.x << "," << c.point.y;
  }
}

}  // namespace
