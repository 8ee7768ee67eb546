// The default skin through the skin manager: it loads, every window item takes
// its client rectangle, and every item's rectangle, natural picture sizes
// included, is the one the independent reader (scripts/skin_reader.py, on
// Python's XML parser and Pillow) resolves, at the sizes the windows take.
#include <TarkelSkinManager/TarkelSkinManager.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <zn_testing/oracle.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using automation::Bstr;

std::string SourceDir() {
  const char* dir = std::getenv("ZN_SOURCE_DIR");  // set by CTest
  return dir ? dir : ".";
}
std::string SkinFile() { return SourceDir() + "/data/Skin/Standard.xml"; }

struct Layout {
  const char* window;
  int width;
  int height;
};

// The windows at their own sizes and at the limits they can be sized to; the
// dialogs at the pixel sizes of their templates under small and large fonts.
constexpr Layout kLayouts[] = {
    {"MainWindow", 672, 480},    {"MainWindow", 400, 400},    {"MainWindow", 1600, 1100}, {"SubWindow", 250, 250},
    {"SubWindow", 150, 150},     {"Function", 400, 330},      {"Function", 1600, 1100},   {"Controler", 152, 402},
    {"CacheProgress", 157, 123}, {"CacheProgress", 210, 164}, {"MessageBox1", 280, 139},  {"MessageBox2", 279, 136},
    {"MessageBox3", 327, 151},   {"MessageBox4", 374, 186},   {"MessageBox5", 280, 139},  {"MessageBox6", 327, 151},
};

TEST(DefaultSkinTest, ManagerResolvesEveryItemAsTheReaderDoes) {
  com::ComPtr<ITarkelSkin> skin;
  ASSERT_EQ(com::CreateInstance(CLSID_TarkelSkin, &skin), S_OK);
  ASSERT_EQ(skin->Load(Bstr::FromUtf8(SkinFile()).Get()), S_OK);
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(std::string(layout.window) + " " + std::to_string(layout.width) + "x" + std::to_string(layout.height));
    RECT client{0, 0, layout.width, layout.height};
    ASSERT_EQ(skin->Resize(Bstr::FromUtf8(layout.window).Get(), &client), S_OK);
    std::istringstream expected(zn_testing::RunCommand(
        std::string(ZN_PYTHON) + " " + SourceDir() + "/scripts/skin_reader.py " + SkinFile() + " --rects " +
        layout.window + " " + std::to_string(layout.width) + " " + std::to_string(layout.height)));
    int items = 0;
    std::string id;
    RECT want;
    while (expected >> id >> want.left >> want.top >> want.right >> want.bottom) {
      RECT got{-1, -1, -1, -1};
      ASSERT_EQ(skin->GetRect(Bstr::FromUtf8(id).Get(), &got), S_OK) << id;
      EXPECT_EQ((std::array{got.left, got.top, got.right, got.bottom}),
                (std::array{want.left, want.top, want.right, want.bottom}))
          << id;
      ++items;
    }
    EXPECT_GT(items, 1);
  }
}

}  // namespace
