// Favorites created by class identifier over a temporary favorites folder,
// with a fake frame to site them on, and short forms that read the list.
#pragma once

#include <TarkelFavorites/TarkelFavorites.h>
#include <TarkelPosition/TarkelPosition.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/site.h>
#include <map_shortcut/map_shortcut.h>
#include <zn_fakes/fake_frame.h>
#include <zn_testing/temp_root.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarkel_favorites_test {

namespace fs = std::filesystem;
using automation::Bstr;
using ::testing::ElementsAre;

// An entry of the list: title and values.
struct Entry {
  // Held as UTF-16, as the tests write their expected titles; it becomes UTF-8 just for printing.
  std::u16string title;
  LONG longitude, latitude, real_scale;
  // Compares all four members, so ElementsAre fails an entry when a single value differs.
  bool operator==(const Entry&) const = default;
  // GoogleTest finds this friend through the argument's type and uses it to print entries in
  // failure messages.
  friend void PrintTo(const Entry& e, std::ostream* out) {
    *out << "{" << Bstr(e.title).ToUtf8() << ", " << e.longitude << ", " << e.latitude << ", " << e.real_scale << "}";
  }
};

// Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
// so the file is complete before a test loads the folder.
inline void WriteBytes(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Numbers are written in plain decimal with their sign, so a longitude of -8 becomes
// <Longitude>-8</Longitude>.
inline std::string Shortcut(LONG longitude, LONG latitude, LONG real_scale) {
  return "<MapShortcut><Longitude>" + std::to_string(longitude) + "</Longitude><Latitude>" + std::to_string(latitude) +
         "</Latitude><RealScale>" + std::to_string(real_scale) + "</RealScale></MapShortcut>";
}

struct FavoritesTest : ::testing::Test {
  zn_testing::TempDir dir;
  // Must stay below dir, because members are initialized in declaration order and this one reads
  // dir.path().
  fs::path folder = dir.path() / "Favorites";
  com::ComPtr<IMapFavorites> favorites;
  com::ComPtr<IApplicationListener> listener;
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();

  void SetUp() override {
    fs::create_directory(folder);
    // A failure here skips the test body, but TearDown still runs, which is why it checks
    // favorites for null.
    ASSERT_EQ(com::CreateInstance(CLSID_TarkelMapFavorites, &favorites), S_OK);
    listener = com::QueryTo<IApplicationListener>(favorites.Get());
    ASSERT_TRUE(listener);
  }
  // Clearing the site breaks the frame ↔ favorites reference cycle.
  void TearDown() override {
    if (favorites) com::QueryTo<IObjectWithSite>(favorites.Get())->SetSite(nullptr);
  }

  HRESULT SiteOnFrame() { return com::QueryTo<IObjectWithSite>(favorites.Get())->SetSite(frame->site()); }
  HRESULT SetFolder(const std::string& path) { return favorites->put_FullPath(Bstr::FromUtf8(path).Get()); }
  // Loads the temporary favorites folder and sites the favorites on the frame.
  void Open() {
    // The path is set before the site, so the first load happens while the favorites have no
    // frame.
    ASSERT_EQ(SetFolder(folder.string()), S_OK);
    ASSERT_EQ(SiteOnFrame(), S_OK);
  }
  fs::path File(std::u16string_view title) { return folder / (Bstr(std::u16string(title) + u".llx").ToUtf8()); }

  std::vector<Entry> Entries() {
    com::ComPtr<IPositionCollection> positions;
    EXPECT_EQ(favorites->GetPositions(positions.GetAddressOf()), S_OK);
    LONG count = 0;
    positions->get_Count(&count);
    std::vector<Entry> entries;
    // Items are numbered from 1, so the loop includes count itself; a count left at 0 gives an
    // empty list.
    for (LONG i = 1; i <= count; ++i) {
      com::ComPtr<IPositionItem> item;
      positions->get_Item(i, item.GetAddressOf());
      Bstr title;
      // Zeroed first, so a value that a getter does not write reads as 0.
      Entry e{};
      item->get_Title(title.ReleaseAndGetAddressOf());
      e.title = title.View();
      item->get_Longitude(&e.longitude);
      item->get_Latitude(&e.latitude);
      item->get_RealScale(&e.real_scale);
      entries.push_back(e);
    }
    return entries;
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> titles;
    for (const Entry& e : Entries()) titles.push_back(e.title);
    return titles;
  }
  // The names in the favorites folder, sorted.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the names with
    // ElementsAre.
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace tarkel_favorites_test
