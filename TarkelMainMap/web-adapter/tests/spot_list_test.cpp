// The spots of the main map over real position collections and icon files
// written by ImageMagick.
#include "fake_overlay.h"

#include <web_adapter/spot_list.h>

#include <TarkelPosition/TarkelPosition.h>
#include <interfaces/positions.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <gdi/bitmap.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <kernel/codepage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using web_adapter::SpotIcons;
using web_adapter::SpotList;
using web_adapter_test::FakeOverlay;

// One position item to be made by Collection, given as plain values.
struct Place {
  LONG longitude, latitude;
  std::u16string title, image_file;
};

// Lends the list a recording overlay and counts redraws, so tests can tell whether a call got as
// far as its final Redraw.
class Window : public web_adapter::SpotHost {
 public:
  com::ComPtr<FakeOverlay> overlay = com::Make<FakeOverlay>();
  int redraws = 0;
  INetGlyphCtrl* Overlay() override { return overlay.Get(); }
  void Redraw() override { ++redraws; }
};

// Makes a new item object for each place, so two collections built from equal places hold
// different identities. The third argument is the same for all of them, as SpotList reads only
// longitude, latitude, title and image file.
com::ComPtr<IPositionCollection> Collection(const std::vector<Place>& places) {
  com::ComPtr<IPositionCollection> collection;
  EXPECT_EQ(com::CreateInstance(CLSID_PositionCollection, &collection), S_OK);
  for (const Place& p : places) {
    collection->Add(p.longitude, p.latitude, 12500, automation::Bstr(p.title).Get(),
                    automation::Bstr(p.image_file).Get());
  }
  return collection;
}

// The index is one-based. The result holds a reference of its own, which ends with the statement
// when it is used as a temporary.
com::ComPtr<IPositionItem> Item(IPositionCollection* collection, LONG index) {
  com::ComPtr<IPositionItem> item;
  EXPECT_EQ(collection->get_Item(index, item.GetAddressOf()), S_OK);
  return item;
}

std::u16string Utf16(const std::filesystem::path& path) { return kernel::Utf8ToUtf16Lossy(path.string()); }

// The member order matters: spots keeps a reference to window, so window is built before it and
// destroyed after it. The folder with the icon files outlives both.
struct SpotListTest : ::testing::Test {
  zn_testing::TempDir dir;
  Window window;
  SpotList spots{window};

  // An icon written by ImageMagick with 16, 32 and 48 pixel images.
  std::u16string IconFile(const std::string& name) {
    auto path = dir.path() / name;
    // The ICO: prefix sets the format whatever the name ends in, and auto-resize puts the three
    // sizes into the one file.
    zn_testing::RunCommand("/usr/bin/convert -size 48x48 xc:red -define icon:auto-resize=48,32,16 ICO:'" +
                           path.string() + "'");
    return Utf16(path);
  }
  IDispatch* AsDispatch(IPositionCollection* collection) { return collection; }
};

TEST_F(SpotListTest, APlaceAddedTwiceKeepsItsIconUntilRemovedTwice) {
  const std::u16string icon_file = IconFile("spot.ico");
  auto tokyo = Collection({{503808000, 128563200, u"東京駅", icon_file}});
  ASSERT_EQ(spots.Add(AsDispatch(tokyo.Get())), S_OK);
  // The same collection yields the same item object, so this call raises the count from 1 to 2 and
  // adds no second icon object.
  ASSERT_EQ(spots.Add(AsDispatch(tokyo.Get())), S_OK);
  ASSERT_EQ(window.overlay->objects.size(), 1u);
  // These names refer into the overlay's map. They may be used only until the second removal
  // erases the entry.
  const auto& [handle, object] = *window.overlay->objects.begin();
  EXPECT_EQ(object.longitude, 503808000);
  EXPECT_EQ(object.latitude, 128563200);
  EXPECT_EQ(object.size, 2);
  EXPECT_EQ(object.delete_handle, VARIANT_FALSE);
  EXPECT_EQ(object.order, 3);
  EXPECT_EQ(object.target, -1);
  EXPECT_EQ(object.name, u"東京駅");
  EXPECT_EQ(object.x_offset, 10);
  EXPECT_EQ(object.y_offset, -9);
  // The icon is the file's 32-pixel image.
  ICONINFO info{};
  // GetIconInfo makes new bitmaps that the caller must delete, hence the two DeleteObject calls
  // below. The icon itself stays with the list.
  ASSERT_TRUE(GetIconInfo(static_cast<HICON>(object.icon), &info));
  BITMAP bitmap{};
  GetObject(info.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(spots.CountOf(Item(tokyo.Get(), 1).Get()), 2);

  ASSERT_EQ(spots.Remove(AsDispatch(tokyo.Get())), S_OK);
  EXPECT_EQ(window.overlay->objects.size(), 1u);
  ASSERT_EQ(spots.Remove(AsDispatch(tokyo.Get())), S_OK);
  EXPECT_TRUE(window.overlay->objects.empty());
  EXPECT_EQ(spots.size(), 0u);
  // Two additions and two removals, each with one redraw, make 4.
  EXPECT_EQ(window.redraws, 4);

  // Removing a place not shown changes nothing.
  ASSERT_EQ(spots.Remove(AsDispatch(tokyo.Get())), S_OK);
  EXPECT_EQ(spots.size(), 0u);
}

TEST_F(SpotListTest, ThePlaceIsKnownByItsItemWhichTheListKeeps) {
  const std::u16string icon_file = IconFile("spot.ico");
  auto first = Collection({{1, 2, u"a", icon_file}, {3, 4, u"b", icon_file}});
  ASSERT_EQ(spots.Add(AsDispatch(first.Get())), S_OK);
  // A raw pointer on purpose: the temporary reference from Item ends with this statement. After
  // the collection is released as well, the pointer is valid only because the list holds the item.
  IPositionItem* kept = Item(first.Get(), 1).Get();
  first.Reset();  // the page lets its collection go
  // The list still holds the item, so no new item can take its identity.
  kept->AddRef();
  // Release returns the references left. At least 1 after giving back the one just taken means
  // that somebody else still holds the item.
  EXPECT_GE(kept->Release(), 1u);

  // Equal places in another collection are other places.
  auto second = Collection({{1, 2, u"a", icon_file}});
  ASSERT_EQ(spots.Add(AsDispatch(second.Get())), S_OK);
  // Two spots from the first collection and one from the second make 3, although the third equals
  // the first in all its values.
  EXPECT_EQ(spots.size(), 3u);
  ASSERT_EQ(window.overlay->objects.size(), 3u);
  // One file, one icon.
  std::vector<LONG> icons;
  // The map runs in handle order. The fake gives out rising handles, so this is also the order in
  // which the spots were added.
  for (const auto& [handle, object] : window.overlay->objects) icons.push_back(object.icon);
  EXPECT_NE(icons[0], 0);
  EXPECT_EQ(icons[0], icons[1]);
  EXPECT_EQ(icons[1], icons[2]);
  // The equal place in the first collection is not counted, or this would be 2.
  EXPECT_EQ(spots.CountOf(Item(second.Get(), 1).Get()), 1);
}

TEST_F(SpotListTest, OnlyLocalIconFilesLoadAndASpotShowsWithoutItsIcon) {
  const std::u16string good = IconFile("spot.ico");
  auto not_an_icon = dir.path() / "not-an-icon.ico";
  zn_testing::RunCommand("/usr/bin/convert -size 8x8 xc:red BMP:'" + not_an_icon.string() + "'");
  // The first four do not begin with a slash and are turned away before any file is opened. The
  // last three are absolute paths, so they get as far as loading and fail there.
  const std::vector<std::u16string> refused = {
      u"",
      u"spot.ico",                        // relative
      u"http://localhost/spot.ico",       // URL
      u"file://" + good,                  // URL to a local file
      Utf16(dir.path() / "missing.ico"),  // no such file
      Utf16(not_an_icon),                 // a bitmap named .ico
      Utf16(dir.path()),                  // a folder
  };
  for (const std::u16string& path : refused) {
    // A new collection for each path gives a new item each time, so every path makes its own spot,
    // even though position and title repeat.
    auto collection = Collection({{1, 2, u"x", path}});
    ASSERT_EQ(spots.Add(AsDispatch(collection.Get())), S_OK);
  }
  ASSERT_EQ(window.overlay->objects.size(), refused.size());
  for (const auto& [handle, object] : window.overlay->objects) EXPECT_EQ(object.icon, 0);
}

TEST_F(SpotListTest, TheIconCacheIsCappedAndLetsGoOnlyOfIconsNotShown) {
  IconFile("0.ico");
  std::vector<com::ComPtr<IPositionCollection>> shown;
  // One file more than the cache holds. The files are copies of one icon, but entries go by path,
  // so each takes a place of its own.
  for (size_t i = 0; i < SpotIcons::kCapacity + 1; ++i) {
    auto name = dir.path() / (std::to_string(i) + ".ico");
    if (i) std::filesystem::copy_file(dir.path() / "0.ico", name);
    shown.push_back(Collection({{LONG(i), 0, u"x", Utf16(name)}}));
    ASSERT_EQ(spots.Add(AsDispatch(shown.back().Get())), S_OK);
  }
  std::vector<LONG> icons;
  for (const auto& [handle, object] : window.overlay->objects) icons.push_back(object.icon);
  ASSERT_EQ(icons.size(), SpotIcons::kCapacity + 1);
  // The spot at index kCapacity - 1 is the last to find a free entry. The next one meets a full
  // cache with every icon in use and is shown with icon 0.
  EXPECT_NE(icons[SpotIcons::kCapacity - 1], 0);
  EXPECT_EQ(icons.back(), 0);  // every kept icon was still shown

  // Once a spot goes, its icon makes room for a new file.
  ASSERT_EQ(spots.Remove(AsDispatch(shown.front().Get())), S_OK);
  auto later = Collection({{99, 0, u"x", IconFile("later.ico")}});
  ASSERT_EQ(spots.Add(AsDispatch(later.Get())), S_OK);
  // The newest object has the highest handle, so it is the last in the map.
  EXPECT_NE(window.overlay->objects.rbegin()->second.icon, 0);
  // The icons still shown stay valid.
  ICONINFO info{};
  // Index 1 belongs to a spot that was not removed. Making room must have dropped the icon of the
  // removed spot, not this one.
  ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icons[1]), &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(SpotListTest, RefusesWhatIsNoPositionCollection) {
  // The overlay is an IDispatch too, so the call gets as far as the query for IPositionCollection
  // and is refused there.
  com::ComPtr<IDispatch> not_positions = window.overlay;
  EXPECT_EQ(spots.Add(not_positions.Get()), E_FAIL);
  EXPECT_EQ(spots.Remove(not_positions.Get()), E_FAIL);
  EXPECT_EQ(spots.Add(nullptr), E_FAIL);
  // A refused call returns before it touches the overlay or redraws the window.
  EXPECT_EQ(window.redraws, 0);
}

}  // namespace
