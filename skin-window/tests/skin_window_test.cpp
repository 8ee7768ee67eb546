// The skin of a window: parts read when a skin loads, laid out and turned
// into the window's region when its layout changes, painted in list order,
// and a frameless window.
#include "mask_support.h"

#include <skin_window/skin_window.h>

#include <automation/variant.h>
#include <com/activation.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <user/user.h>
#include <zn_testing/temp_root.h>

#include <fstream>

namespace skin_window_test {
namespace {

using automation::Bstr;

std::string Abs(const char* edge, int value) {
  return "<" + std::string(edge) + " Attr=\"Absolute\"><Value>" + std::to_string(value) + "</Value></" + edge + ">";
}
std::string Part(const std::string& id, const std::string& layout, const std::string& source,
                 const std::string& mask = "") {
  std::string picture = "<Picture><Image><Source>" + source + "</Source>";
  if (!mask.empty()) picture += "<Mask>" + mask + "</Mask>";
  return "<ObjectItem><ObjectID>" + id + "</ObjectID><Layout>" + layout + "</Layout>" + picture +
         "</Image></Picture></ObjectItem>";
}
std::string Window(const std::string& parts_list, const std::string& parts) {
  return "<Skin><ObjectItem><ObjectID>Box</ObjectID><Layout>" + Abs("LeftPos", 0) + Abs("TopPos", 0) +
         Abs("RightPos", 200) + Abs("BottomPos", 100) + "</Layout>" + parts_list + parts + "</ObjectItem></Skin>";
}

// The window the skin is tested on: its procedure passes what it does not
// handle through the skin of the window in `current`.
skin_window::SkinWindow* current = nullptr;
LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (current && current->HandleMessage(message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

struct SkinWindowTest : ::testing::Test {
  zn_testing::TempDir dir;
  com::ComPtr<ITarkelSkin> skin = NewSkin();
  skin_window::SkinWindow skinned;
  HWND window = 0;

  static com::ComPtr<ITarkelSkin> NewSkin() {
    CLSID clsid{};
    com::ComPtr<ITarkelSkin> skin;
    EXPECT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &clsid), S_OK);
    EXPECT_EQ(com::CreateInstance(clsid, &skin), S_OK);
    return skin;
  }

  void SetUp() override {
    MakePicture(dir.path() / "red.bmp", "ppmmake rgb:ff/00/00 4 4 | ppmtobmp");
    MakePicture(dir.path() / "blue.bmp", "ppmmake rgb:00/00/ff 2 2 | ppmtobmp");
    MakePicture(dir.path() / "green.bmp", "ppmmake rgb:00/ff/00 8 8 | ppmtobmp");
    MakePicture(dir.path() / "corner.bmp", "printf 'P1 2 2 1 0 0 0\\n' | ppmtobmp");
    MakePicture(dir.path() / "white.bmp", "pbmmake -white 3 3 | ppmtobmp");
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = &Procedure;
    info.lpszClassName = u"SkinWindowTest";
    RegisterClassExW(&info);
    current = &skinned;
    window = CreateWindowExW(0, u"SkinWindowTest", u"", WS_POPUP, 30, 40, 50, 60, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    skinned.SetWindow(window);
    skinned.SetObjectID(Bstr(u"Box").Get());
    ASSERT_EQ(skinned.SetSkin(skin.Get()), S_OK);
  }
  void TearDown() override {
    DestroyWindow(window);
    skinned.SetSkin(nullptr);
    current = nullptr;
    UnregisterClassW(u"SkinWindowTest", 0);
  }

  HRESULT Load(ITarkelSkin* manager, const std::string& xml, const char* name = "skin.xml") {
    std::ofstream(dir.path() / name) << xml;
    return manager->Load(Bstr::FromUtf8((dir.path() / name).string()).Get());
  }
  void Layout() {
    RECT client{0, 0, 200, 100};
    ASSERT_EQ(skin->Resize(Bstr(u"Box").Get(), &client), S_OK);
  }
  bool Loaded() {
    bool loaded = true;
    skinned.IsLoaded(&loaded);
    return loaded;
  }
  std::vector<LONG> PartRect(const char16_t* id) {
    RECT rect{-1, -1, -1, -1};
    EXPECT_EQ(skinned.GetPartRect(Bstr(id).Get(), &rect), S_OK);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }
  // The window's region XOR the union of `rects`: NULLREGION when they are
  // the same set of pixels; ERROR when the window has no region.
  int CompareRegion(std::initializer_list<RECT> rects) {
    gdi::ScopedObject shape(CreateRectRgn(0, 0, 0, 0));
    if (GetWindowRgn(window, shape.get()) == ERROR) return ERROR;
    for (const RECT& r : rects) {
      gdi::ScopedObject piece(CreateRectRgn(r.left, r.top, r.right, r.bottom));
      CombineRgn(shape.get(), shape.get(), piece.get(), RGN_XOR);
    }
    return CombineRgn(shape.get(), shape.get(), shape.get(), RGN_COPY);
  }
};

// A back part without mask (a rectangle), a part whose 2 x 2 mask has its
// top-left pixel black laid into 10 x 10 at (5, 5), and a part whose mask
// is all white (it adds nothing).
const std::string kParts =
    Part("Box.Back", Abs("LeftPos", 20) + Abs("TopPos", 0) + Abs("RightPos", 120) + Abs("BottomPos", 300), "red.bmp") +
    Part("Box.Round", Abs("LeftPos", 5) + Abs("TopPos", 5) + Abs("RightPos", 15) + Abs("BottomPos", 15), "blue.bmp",
         "corner.bmp") +
    Part("Box.Flag", Abs("LeftPos", 100) + Abs("TopPos", 0), "green.bmp", "white.bmp");
const std::string kSkin = Window("<Window><PartsList>Box.Back, Box.Round\tBox.Flag</PartsList></Window>", kParts);

TEST_F(SkinWindowTest, ShapesTheWindowFromItsPartsAndSizesItToThem) {
  ASSERT_EQ(Load(skin.Get(), kSkin), S_OK);
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(PartRect(u"Box.Back"), std::vector<LONG>({0, 0, 0, 0}));  // not laid out yet
  skinned.SetAutoSize(TRUE);
  Layout();
  EXPECT_EQ(CompareRegion({{20, 0, 120, 300}, {5, 5, 14, 14}}), NULLREGION);
  EXPECT_EQ(PartRect(u"Box.Back"), std::vector<LONG>({20, 0, 120, 300}));
  EXPECT_EQ(PartRect(u"Box.Round"), std::vector<LONG>({5, 5, 15, 15}));
  EXPECT_EQ(PartRect(u"Box.Flag"), std::vector<LONG>({100, 0, 108, 8}));
  EXPECT_EQ(PartRect(u"Box.Nothing"), std::vector<LONG>({0, 0, 0, 0}));
  // Sized to the region's right and bottom, not moved.
  RECT bounds{};
  GetWindowRect(window, &bounds);
  EXPECT_EQ(std::vector<LONG>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
            std::vector<LONG>({30, 40, 150, 340}));

  // Another window's layout changes nothing here.
  SetWindowRgn(window, 0, FALSE);
  ASSERT_EQ(skinned.OnLayoutChanged(Bstr(u"Other").Get()), S_OK);
  EXPECT_EQ(CompareRegion({}), ERROR);
}

TEST_F(SkinWindowTest, PaintsPartsInListOrder) {
  ASSERT_EQ(Load(skin.Get(), kSkin), S_OK);
  Layout();
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, 300, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  gdi::ScopedObject surface(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  gdi::ScopedSelection selected(dc.get(), surface.get());
  ASSERT_EQ(skinned.Paint(dc.get()), S_OK);
  const auto pixel = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[(299 - y) * 200 + x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(50, 200), 0xFF0000u);  // the back
  EXPECT_EQ(pixel(104, 4), 0x00FF00u);   // the flag over the back
  EXPECT_EQ(pixel(14, 14), 0x0000FFu);   // the stretched round part
  EXPECT_EQ(pixel(15, 15), 0u);          // nothing
}

// A new skin replaces the parts: none are kept twice, and a skin without a
// parts list for the window leaves it not loaded; one whose list names no
// part takes the window's region away.
TEST_F(SkinWindowTest, ForgetsTheOldSkinsPartsOnEveryLoad) {
  ASSERT_EQ(Load(skin.Get(), kSkin), S_OK);
  ASSERT_EQ(Load(skin.Get(), Window("<Window><PartsList>Box.Round</PartsList></Window>", kParts)), S_OK);
  Layout();
  EXPECT_EQ(CompareRegion({{5, 5, 14, 14}}), NULLREGION);
  EXPECT_EQ(PartRect(u"Box.Back"), std::vector<LONG>({0, 0, 0, 0}));

  ASSERT_EQ(Load(skin.Get(), Window("", kParts)), S_OK);
  EXPECT_FALSE(Loaded());
  EXPECT_EQ(PartRect(u"Box.Round"), std::vector<LONG>({0, 0, 0, 0}));

  ASSERT_EQ(Load(skin.Get(), Window("<Window><PartsList> ,\t</PartsList></Window>", kParts)), S_OK);
  EXPECT_TRUE(Loaded());
  Layout();
  EXPECT_EQ(CompareRegion({}), ERROR);
}

TEST_F(SkinWindowTest, FollowsOnlyTheLastSkinSet) {
  com::ComPtr<ITarkelSkin> other = NewSkin();
  ASSERT_EQ(skinned.SetSkin(other.Get()), S_OK);
  ASSERT_EQ(Load(skin.Get(), kSkin, "first.xml"), S_OK);
  EXPECT_FALSE(Loaded());
  ASSERT_EQ(Load(other.Get(), kSkin, "second.xml"), S_OK);
  EXPECT_TRUE(Loaded());
  ASSERT_EQ(skinned.SetSkin(nullptr), S_OK);
  ASSERT_EQ(Load(other.Get(), Window("", kParts), "third.xml"), S_OK);
  EXPECT_TRUE(Loaded());

  com::ComPtr<IUnknown> not_a_skin = com::QueryTo<IUnknown>(static_cast<ITarkelSkinEvents*>(&skinned));
  EXPECT_EQ(skinned.SetSkin(not_a_skin.Get()), E_FAIL);
}

TEST_F(SkinWindowTest, KeepsTheLoadedWindowFrameless) {
  LRESULT result = -1;
  RECT rects[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  EXPECT_FALSE(skinned.HandleMessage(WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(rects), &result));
  ASSERT_EQ(Load(skin.Get(), kSkin), S_OK);
  ASSERT_TRUE(skinned.HandleMessage(WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(rects), &result));
  EXPECT_EQ(result, 0x0400);
  EXPECT_EQ(std::vector<LONG>({rects[2].left, rects[2].top, rects[2].right, rects[2].bottom}),
            std::vector<LONG>({1, 2, 3, 4}));
  ASSERT_TRUE(skinned.HandleMessage(WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(rects), &result));
  EXPECT_EQ(result, 0);
  const struct {
    UINT message;
    bool consumed;
    LRESULT result;
  } cases[] = {{WM_NCACTIVATE, true, TRUE},
               {WM_ERASEBKGND, true, 0},
               {WM_NCPAINT, true, 0},
               {WM_SIZE, true, 0},
               {WM_PAINT, false, -1}};
  for (const auto& c : cases) {
    result = -1;
    EXPECT_EQ(skinned.HandleMessage(c.message, 0, 0, &result), c.consumed) << c.message;
    EXPECT_EQ(result, c.result) << c.message;
  }
}

}  // namespace
}  // namespace skin_window_test
