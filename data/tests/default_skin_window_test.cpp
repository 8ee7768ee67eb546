// The default skin on real skinned windows: each window's SkinWindow, laid
// out by the skin manager, gets exactly the region and paints exactly the
// pixels that the independent reader (scripts/skin_reader.py, on Python's XML
// parser and Pillow) makes of the same skin file, pictures and masks.
#include <TarkelSkinManager/TarkelSkinManager.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/region.h>
#include <gdi/scoped.h>
#include <skin_window/skin_window.h>
#include <user/user.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using automation::Bstr;

std::string SourceDir() {
  // Without the variable the paths are relative, so the test then has to run from the source root.
  const char* dir = std::getenv("ZN_SOURCE_DIR");  // set by CTest
  return dir ? dir : ".";
}
std::string SkinFile() { return SourceDir() + "/data/Skin/Standard.xml"; }
std::string Reader(const std::string& arguments) {
  return zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + SourceDir() + "/scripts/skin_reader.py " + SkinFile() +
                                " " + arguments);
}

// The window procedure is a plain function with no object of its own, so it finds the SkinWindow
// of the running test here. Only one such window can exist at a time.
skin_window::SkinWindow* current = nullptr;
LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // A message the skin does not handle falls through to the default procedure.
  if (current && current->HandleMessage(message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

// The name serves both as the object ID in the skin and as the reader's argument; the size is in
// pixels.
struct Layout {
  const char* window;
  int width;
  int height;
};

// Every window look: the map windows at two sizes, the controller, a message
// box and the progress dialog.
constexpr Layout kLayouts[] = {
    {"MainWindow", 672, 480}, {"MainWindow", 400, 400},  {"SubWindow", 150, 150},     {"Function", 400, 330},
    {"Controler", 152, 402},  {"MessageBox6", 327, 151}, {"CacheProgress", 157, 123},
};

class DefaultSkinWindowTest : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &Procedure;
    info.lpszClassName = u"DefaultSkinWindowTest";
    RegisterClassExW(&info);
    // Set before the window is created, because CreateWindowExW already sends messages to the
    // procedure.
    current = &skinned_;
    const Layout& layout = GetParam();
    // A popup without border or caption has a client area as large as the window, so the layout's
    // size is also the client size.
    window_ = CreateWindowExW(0, u"DefaultSkinWindowTest", u"", WS_POPUP, 0, 0, layout.width, layout.height, 0, 0, 0,
                              nullptr);
    ASSERT_NE(window_, 0u);
    skinned_.SetWindow(window_);
    skinned_.SetObjectID(Bstr::FromUtf8(layout.window).Get());
    ASSERT_EQ(com::CreateInstance(CLSID_TarkelSkin, &skin_), S_OK);
    ASSERT_EQ(skinned_.SetSkin(skin_.Get()), S_OK);
    ASSERT_EQ(skin_->Load(Bstr::FromUtf8(SkinFile()).Get()), S_OK);
    RECT client{0, 0, layout.width, layout.height};
    ASSERT_EQ(skin_->Resize(Bstr::FromUtf8(layout.window).Get(), &client), S_OK);
  }
  void TearDown() override {
    // The window goes first, while current still points to the skin, since destruction sends
    // messages too. The class can be unregistered only once no window uses it, and the next test
    // registers the same name again.
    DestroyWindow(window_);
    skinned_.SetSkin(nullptr);
    current = nullptr;
    UnregisterClassW(u"DefaultSkinWindowTest", 0);
  }

  std::string Size() const { return std::to_string(GetParam().width) + " " + std::to_string(GetParam().height); }

  com::ComPtr<ITarkelSkin> skin_;
  skin_window::SkinWindow skinned_;
  HWND window_ = 0;
};

TEST_P(DefaultSkinWindowTest, RegionIsTheReadersRegion) {
  // GetWindowRgn copies into a region that must already exist, and returns ERROR when the window
  // has none.
  gdi::ScopedObject shape(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetWindowRgn(window_, shape.get()), ERROR);
  std::istringstream runs(Reader(std::string("--region ") + GetParam().window + " " + Size()));
  int count = 0;
  RECT run;
  while (runs >> run.left >> run.top >> run.right >> run.bottom) {
    gdi::ScopedObject piece(CreateRectRgn(run.left, run.top, run.right, run.bottom));
    // XOR removes what both sides share and keeps what only one has, so the shape ends empty
    // exactly when they agree. This needs runs that do not overlap: a pixel covered twice would
    // flip back.
    CombineRgn(shape.get(), shape.get(), piece.get(), RGN_XOR);
    ++count;
  }
  EXPECT_GT(count, 0);
  // Copying the region onto itself changes nothing; the call is made for its return value, which
  // tells whether the region is empty.
  EXPECT_EQ(CombineRgn(shape.get(), shape.get(), shape.get(), RGN_COPY), NULLREGION);
}

TEST_P(DefaultSkinWindowTest, PaintIsTheReadersPicture) {
  const int width = GetParam().width, height = GetParam().height;
  zn_testing::TempDir dir;
  const std::string ppm = (dir.path() / "parts.ppm").string();
  Reader(std::string("--paint ") + GetParam().window + " " + Size() + " " + ppm);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to look like spaces.
  in.get();
  ASSERT_EQ(magic + " " + std::to_string(w) + " " + std::to_string(h),
            "P6 " + std::to_string(width) + " " + std::to_string(height));
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(want.size(), size_t(width) * height * 3);

  BITMAPINFO info{};
  // A positive height makes the bitmap bottom-up, and 32 bits a pixel leave no padding between
  // rows.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  gdi::ScopedObject section(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_NE(bits, nullptr);
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  {
    gdi::ScopedSelection select(dc.get(), section.get());
    ASSERT_EQ(skinned_.Paint(dc.get()), S_OK);
  }
  gdi::ScopedObject shape(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetWindowRgn(window_, shape.get()), ERROR);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < height; ++y) {
    // Rows are stored from the bottom: at height 150, y = 0 is row 149 in memory.
    const auto* row = static_cast<const uint8_t*>(bits) + size_t(height - 1 - y) * width * 4;
    for (int x = 0; x < width; ++x) {
      if (!PtInRegion(shape.get(), x, y)) continue;  // outside the window
      const auto* pixel = reinterpret_cast<const uint8_t*>(want.data()) + (size_t(y) * width + x) * 3;
      // The bitmap stores blue, green, red and an unused byte; the picture stores red, green,
      // blue.
      if (row[x * 4 + 2] == pixel[0] && row[x * 4 + 1] == pixel[1] && row[x * 4] == pixel[2]) continue;
      // Only the first difference is described, so a shifted picture gives one message instead of
      // thousands.
      if (wrong++ == 0) first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Windows, DefaultSkinWindowTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           // Names must be unique and free of spaces and punctuation. MainWindow
                           // occurs twice, so the size is added, as in MainWindow_672x480.
                           return std::string(info.param.window) + "_" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
