// Masks to regions: the exact pixels at the mask's own size (checked against
// netpbm's plain pixel lists), the scan's scaling, one-pixel masks, and the
// rule for grey and coloured pixels in the 24-bit scan and the monochrome copy.
#include "mask_support.h"

#include <skin_window/skin_picture.h>

#include <automation/variant.h>
#include <com/activation.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <zn_testing/temp_root.h>

#include <fstream>

namespace skin_window_test {
namespace {

using skin_window::BitmapToRegion;

TEST(MaskRegion, HoldsExactlyTheBlackPixelsAtTheMasksOwnSize) {
  zn_testing::TempDir dir;
  const struct {
    const char* name;
    const char* pbm;  // a netpbm pipeline writing a PBM
  } masks[] = {
      {"text", "pbmtext 'Ag#'"},       {"checkers", "pbmmake -gray 7 5"},     {"black", "pbmmake -black 6 4"},
      {"white", "pbmmake -white 5 3"}, {"odd-width", "pbmtext -space 3 'W'"},
  };
  for (const auto& mask : masks) {
    const auto pbm = dir.path() / (std::string(mask.name) + ".pbm");
    MakePicture(pbm, mask.pbm);
    const Rows expected = PlainPbmRows(pbm);
    ASSERT_FALSE(expected.empty()) << mask.name;
    const int width = static_cast<int>(expected[0].size());
    const int height = static_cast<int>(expected.size());
    for (const char* bmp : {"ppmtobmp", "ppmtoppm | ppmtobmp -bpp 24"}) {
      const auto file = dir.path() / "mask.bmp";
      MakePicture(file, "cat '" + pbm.string() + "' | " + bmp);
      com::ComPtr<IPicture> picture = LoadPicture(file);
      HRGN region = 0;
      ASSERT_EQ(BitmapToRegion(skin_window::PictureBitmap(picture.Get()), &region), S_OK);
      gdi::ScopedObject owned(region);
      EXPECT_EQ(RegionRows(region, width, height), expected) << mask.name << " via " << bmp;
      RECT box{};
      if (region) GetRgnBox(region, &box);
      EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height) << mask.name;
    }
  }
}

// The scan into targets of other sizes, one-pixel masks included: each case
// is a plain PBM mask, a target extent and the one rectangle expected.
TEST(MaskRegion, ScalesRunsIntoTheTarget) {
  zn_testing::TempDir dir;
  const struct {
    const char* pbm;
    int width, height;
    std::optional<RECT> rect;
  } cases[] = {
      // A top-left pixel of 2 x 2 in 10 x 10: x and y from 0 to 1 * 9 / 1.
      {"P1 2 2 1 0 0 0", 10, 10, RECT{0, 0, 9, 9}},
      // The bottom-right pixel: its run reaches the row's end, so the target's.
      {"P1 2 2 0 0 0 1", 10, 10, RECT{9, 9, 10, 10}},
      {"P1 3 1 0 1 1", 9, 10, RECT{4, 0, 9, 10}},
      // One pixel wide or high: the whole width or height.
      {"P1 1 1 1", 10, 8, RECT{0, 0, 10, 8}},
      {"P1 1 3 0 1 0", 10, 9, RECT{0, 4, 10, 8}},
      {"P1 3 1 0 1 0", 9, 10, RECT{4, 0, 8, 10}},
      {"P1 1 1 0", 10, 8, std::nullopt},
      {"P1 1 1 1", 0, 8, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto file = dir.path() / "mask.bmp";
    MakePicture(file, std::string("printf '") + c.pbm + "\\n' | ppmtobmp");
    com::ComPtr<IPicture> picture = LoadPicture(file);
    HRGN region = 0;
    const RECT target{100, 200, 100 + c.width, 200 + c.height};
    ASSERT_EQ(BitmapToRegion(skin_window::PictureBitmap(picture.Get()), &region, &target), S_OK);
    gdi::ScopedObject owned(region);
    if (!c.rect) {
      EXPECT_EQ(region, 0u) << c.pbm;
      continue;
    }
    ASSERT_NE(region, 0u) << c.pbm;
    gdi::ScopedObject expected(CreateRectRgn(c.rect->left, c.rect->top, c.rect->right, c.rect->bottom));
    EXPECT_EQ(CombineRgn(region, region, expected.get(), RGN_XOR), NULLREGION) << c.pbm;
  }
}

// A skin manager whose base directory is `dir`.
com::ComPtr<ITarkelSkin> SkinIn(const std::filesystem::path& dir) {
  CLSID clsid{};
  com::ComPtr<ITarkelSkin> skin;
  EXPECT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &clsid), S_OK);
  EXPECT_EQ(com::CreateInstance(clsid, &skin), S_OK);
  std::ofstream(dir / "skin.xml") << "<Skin/>";
  EXPECT_EQ(skin->Load(automation::Bstr::FromUtf8((dir / "skin.xml").string()).Get()), S_OK);
  return skin;
}

VARIANT Text(const automation::Bstr& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text.Get();
  return v;
}

// The 24-bit scan takes only pure black as inside; the monochrome copy that
// control masks go through takes everything but pure white.
TEST(MaskRegion, GreyIsOutsideInTheScanAndInsideInTheMonochromeCopy) {
  zn_testing::TempDir dir;
  MakePicture(dir.path() / "mask.bmp",
              "printf 'P3 5 1 255 0 0 0 128 128 128 255 0 0 254 255 255 255 255 255\\n' | "
              "ppmtobmp -bpp 24");
  com::ComPtr<IPicture> picture = LoadPicture(dir.path() / "mask.bmp");
  HRGN scanned = 0;
  ASSERT_EQ(BitmapToRegion(skin_window::PictureBitmap(picture.Get()), &scanned), S_OK);
  gdi::ScopedObject scanned_owned(scanned);
  EXPECT_EQ(RegionRows(scanned, 5, 1), Rows{"#...."});

  com::ComPtr<ITarkelSkin> skin = SkinIn(dir.path());
  const automation::Bstr name(u"mask.bmp");
  HRGN copied = 0;
  ASSERT_EQ(skin_window::LoadMaskRegion(skin.Get(), Text(name), 5, 1, &copied), 0);
  gdi::ScopedObject copied_owned(copied);
  EXPECT_EQ(RegionRows(copied, 5, 1), Rows{"####."});
}

TEST(MaskRegion, LoadsMasksAtTheSizeAsked) {
  zn_testing::TempDir dir;
  MakePicture(dir.path() / "black.bmp", "pbmmake -black 2 2 | ppmtobmp");
  MakePicture(dir.path() / "white.bmp", "pbmmake -white 2 2 | ppmtobmp");
  com::ComPtr<ITarkelSkin> skin = SkinIn(dir.path());

  HRGN region = 0;
  const automation::Bstr black(u"black.bmp"), white(u"white.bmp"), missing(u"missing.bmp");
  ASSERT_EQ(skin_window::LoadMaskRegion(skin.Get(), Text(black), 7, 5, &region), 0);
  gdi::ScopedObject owned(region);
  RECT box{};
  EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
  EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}), std::vector<LONG>({0, 0, 7, 5}));

  HRGN untouched = 12345;
  EXPECT_EQ(skin_window::LoadMaskRegion(skin.Get(), Text(missing), 7, 5, &untouched), -1);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_EQ(skin_window::LoadMaskRegion(skin.Get(), empty, 7, 5, &untouched), -1);
  EXPECT_EQ(untouched, 12345u);
  HRGN none = 12345;
  EXPECT_EQ(skin_window::LoadMaskRegion(skin.Get(), Text(white), 7, 5, &none), 0);
  EXPECT_EQ(none, 0u);
}

TEST(SkinPath, QualifiesNamesAgainstTheSkinFolder) {
  const automation::Bstr base(u"/skins/Blue/"), name(u"..\\Common\\button.bmp"), relative(u"x.bmp");
  VARIANT path;
  ASSERT_EQ(skin_window::QualifySkinPath(Text(base), Text(name), &path), S_OK);
  ASSERT_EQ(path.vt, VT_BSTR);
  EXPECT_EQ(automation::BstrView(path.bstrVal), u"/skins/Common/button.bmp");
  VariantClear(&path);
  VARIANT no_base;
  VariantInit(&no_base);
  ASSERT_EQ(skin_window::QualifySkinPath(no_base, Text(relative), &path), S_OK);
  EXPECT_EQ(path.vt, VT_BSTR);
  EXPECT_EQ(automation::BstrView(path.bstrVal), u"");
  VariantClear(&path);
}

}  // namespace
}  // namespace skin_window_test
