// Product information, product folders, shared and special folders.
#include "fixture.h"
#include "product_folder.h"
#include "product_info.h"
#include "shared_folder.h"
#include "special_folder.h"

#include <gdi/scoped.h>
#include <ole/picture.h>
#include <shell/folders.h>
#include <zn_testing/gdi_handles.h>
#include <zn_testing/oracle.h>
#include <zn_testing/script_call.h>

#include <cstdio>
#include <fstream>

namespace product_info_test {
namespace {

namespace fs = std::filesystem;
using tarkel_product_info::ProductFolder;
using tarkel_product_info::ProductInfo;
using tarkel_product_info::SharedFolder;
using tarkel_product_info::SpecialFolder;

// Runs FinalConstruct by hand, because the object is made directly with com::Make. The result is
// checked with EXPECT, not ASSERT, so the object is returned even when construction fails, and a
// test can pass E_FAIL and still hold it.
template <typename T>
com::ComPtr<T> Created(HRESULT expected = S_OK) {
  auto object = com::Make<T>();
  EXPECT_EQ(object->FinalConstruct(), expected);
  return object;
}

class Folders : public InstalledRoot {
 protected:
  // Deletes only the value and leaves its key in place, so later reads find a key without a path.
  // A failing ASSERT here returns from this helper only; the calling test runs on.
  void ForgetInstallRoot() {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, shell::kInstallRootKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, shell::kInstallRootValue), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(Folders, ProductFolderFollowsTheInstallRoot) {
  auto folder = Created<ProductFolder>();
  EXPECT_EQ(Text(*folder, &ProductFolder::get_BaseFolder), install().string());
  EXPECT_EQ(Text(*folder, &ProductFolder::get_SystemFolder), (install() / "System").string());
  EXPECT_EQ(Text(*folder, &ProductFolder::get_DefaultsFolder), (install() / "Defaults").string());
  // A null output pointer must be refused with E_POINTER, not written through.
  EXPECT_EQ(folder->get_BaseFolder(nullptr), E_POINTER);

  // A trailing slash in the stored root must not show up doubled: "<root>/" still has to give
  // "<root>/System". A new object is created after the change, so the check does not depend on
  // when an object reads the registry.
  SetText(HKEY_LOCAL_MACHINE, shell::kInstallRootKey, shell::kInstallRootValue, install().string() + "/");
  EXPECT_EQ(Text(*Created<ProductFolder>(), &ProductFolder::get_SystemFolder), (install() / "System").string());

  // Without a root the subfolders must be empty as well, not a bare "/System" or "/Defaults".
  ForgetInstallRoot();
  auto empty = Created<ProductFolder>();
  EXPECT_EQ(Text(*empty, &ProductFolder::get_BaseFolder), "");
  EXPECT_EQ(Text(*empty, &ProductFolder::get_SystemFolder), "");
  EXPECT_EQ(Text(*empty, &ProductFolder::get_DefaultsFolder), "");
}

TEST_F(Folders, ProductInfoReadsTheMainProgramsVersionStrings) {
  auto info = Created<ProductInfo>();
  EXPECT_EQ(Text(*info, &ProductInfo::get_AppName), "ZendraNet テスト");
  EXPECT_EQ(Text(*info, &ProductInfo::get_Description), "Version sample");
  EXPECT_EQ(Text(*info, &ProductInfo::get_Copyright), "(C) Velmora Corporation");
  EXPECT_EQ(Text(*info, &ProductInfo::get_Version), "3, 1, 4, 15");
  EXPECT_EQ(Text(*info, &ProductInfo::get_Build), "3, 1, 4, 15");
  int major = 0, minor = 0, patch = 0, build = 0;
  // sscanf returns 4 only if the text has the form "a, b, c, d" with four numbers, so this pins
  // the comma-separated format that a caller may parse.
  EXPECT_EQ(
      std::sscanf(Text(*info, &ProductInfo::get_Version).c_str(), "%d, %d, %d, %d", &major, &minor, &patch, &build), 4);
  EXPECT_EQ(major, 3);

  EXPECT_EQ(info->get_LargeIcon(nullptr), E_POINTER);
  EXPECT_EQ(info->get_AppName(nullptr), E_POINTER);
}

// The pixels of the installed icon at one size as Python's imaging library
// reads them: "rrggbbaa" for each pixel, rows from the top.
std::string IconPixelsByPython(const fs::path& icon, int size) {
  // Setting im.size before load() picks the image of that size out of the .ico. RGBA gives four
  // bytes, so eight hex digits, for each pixel, and print adds a newline that the caller has to
  // count.
  return zn_testing::RunCommand(std::string(ZN_PYTHON) +
                                " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); s = "
                                "int(sys.argv[2]); im.size = (s, s); im.load(); "
                                "print(im.convert(\"RGBA\").tobytes().hex())' " +
                                icon.string() + " " + std::to_string(size));
}

// The program's icon in both sizes: an icon picture that script reaches as
// well, drawn as an independent reader sees the file (transparent pixels
// leave the background).
TEST_F(Folders, ProductInfoGivesTheProgramsIconInBothSizes) {
  auto info = Created<ProductInfo>();
  // Pairs each getter with the edge length it must deliver, so both sizes go through the same
  // checks.
  for (auto [getter, size] : {std::pair{&ProductInfo::get_LargeIcon, 32}, std::pair{&ProductInfo::get_SmallIcon, 16}}) {
    SCOPED_TRACE(size);
    com::ComPtr<IDispatch> icon;
    ASSERT_EQ(((*info).*getter)(icon.GetAddressOf()), S_OK);
    ASSERT_TRUE(icon);
    // The getter hands out IDispatch, so the drawing interface has to be queried from the same
    // object.
    com::ComPtr<IPicture> picture = com::QueryTo<IPicture>(icon.Get());
    ASSERT_TRUE(picture);
    SHORT type = 0;
    LONG width = 0, height = 0;
    picture->get_Type(&type);
    picture->get_Width(&width);
    picture->get_Height(&height);
    EXPECT_EQ(type, PICTYPE_ICON);
    // IPicture reports its extent in HIMETRIC units (0.01 mm), not pixels, hence the conversion.
    EXPECT_EQ(width, PixelsToHimetric(size));
    EXPECT_EQ(height, PixelsToHimetric(size));
    EXPECT_EQ(zn_testing::ScriptObject(icon).Get(u"Type").value.AsInt(), PICTYPE_ICON);

    void* bits = nullptr;
    // The bitmap is declared before the device context so that it is destroyed after it: a bitmap
    // should not be deleted while it is still selected into a context.
    gdi::ScopedObject target(zn_testing::MakeRgbSection(size, size, &bits));
    gdi::ScopedDC dc(CreateCompatibleDC(0));
    SelectObject(dc.get(), target.get());
    // The same colour as `background` below, but in the byte order of a 24-bit section; the two
    // must be changed together.
    const uint8_t kBackground[] = {0x56, 0x34, 0x12};  // blue, green, red
    const COLORREF background = RGB(0x12, 0x34, 0x56);
    // Rows of a section are padded to a multiple of four bytes. A 16-pixel row takes (48 + 3) / 4
    // * 4 = 48 bytes and a 32-pixel row 96.
    const int stride = (size * 3 + 3) / 4 * 4;
    // Every pixel gets a known colour first, so one that Render leaves alone can be told from one
    // it paints.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        uint8_t* p = static_cast<uint8_t*>(bits) + y * stride + 3 * x;
        std::copy(std::begin(kBackground), std::end(kBackground), p);
      }
    // The target rectangle is in pixels, the source in HIMETRIC with its origin at the bottom
    // left. Starting at `height` and running by -height therefore draws the picture upright.
    ASSERT_EQ(picture->Render(dc.get(), 0, 0, size, size, 0, height, width, -height, nullptr), S_OK);

    const std::string expected = IconPixelsByPython(install() / "System" / "ZenNet.ico", size);
    // Eight digits for each pixel plus the newline: 2049 characters at size 16, 8193 at size 32.
    // The assertion stops the test if Python failed, before the substr calls below could run out
    // of range.
    ASSERT_EQ(expected.size(), static_cast<size_t>(size * size * 8 + 1));
    int differing = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Pixel (x, y) starts at character (y * size + x) * 8; at size 16, x = 2 and y = 1 give 18
        // * 8 = 144.
        const std::string rgba = expected.substr((static_cast<size_t>(y) * size + x) * 8, 8);
        // Turns the digit pair i into a number: 0 is red, 1 green, 2 blue and 3 alpha.
        const auto byte = [&](int i) { return static_cast<int>(std::stoul(rgba.substr(2 * i, 2), nullptr, 16)); };
        // Only alpha 0 counts as transparent. Any other alpha expects the plain colour, with no
        // blending into the background.
        const COLORREF want = byte(3) == 0 ? background : RGB(byte(0), byte(1), byte(2));
        // The section is stored bottom-up while Python's rows run from the top, so row 0 is
        // compared with stored row size - 1.
        const uint8_t* p = static_cast<uint8_t*>(bits) + (size - 1 - y) * stride + 3 * x;
        // The stored bytes are blue, green, red, so the indexes run backwards. Mismatches are
        // counted to give one failure for the whole icon, not one for each pixel.
        differing += RGB(p[2], p[1], p[0]) != want;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(Folders, ProductInfoHasNoIconWithoutTheIconFile) {
  fs::remove(install() / "System" / "ZenNet.ico");
  auto info = Created<ProductInfo>();
  // A non-null start value proves that the getter itself writes the null. A missing icon is
  // reported as S_OK with no object, not as an error.
  IDispatch* icon = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(info->get_LargeIcon(&icon), S_OK);
  EXPECT_EQ(icon, nullptr);
  icon = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(info->get_SmallIcon(&icon), S_OK);
  EXPECT_EQ(icon, nullptr);
}

TEST_F(Folders, ProductInfoIsEmptyWithoutAProgramOrInstallRoot) {
  // First only the program file is missing while the install root is still known; then the root
  // goes too. Both must read as empty text, with construction still returning S_OK.
  fs::remove(install() / "System" / "ZenNet");
  EXPECT_EQ(Text(*Created<ProductInfo>(), &ProductInfo::get_AppName), "");
  ForgetInstallRoot();
  auto info = Created<ProductInfo>();
  EXPECT_EQ(Text(*info, &ProductInfo::get_AppName), "");
  EXPECT_EQ(Text(*info, &ProductInfo::get_Version), "");
}

TEST_F(Folders, SpecialFolderAnswersByNumberAndFromTheRegistry) {
  SetText(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "MediaPath", "/srv/media");
  auto special = Created<SpecialFolder>();
  const char* tmpdir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, so `temp` is never empty and back() below is
  // valid.
  const std::string temp = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp");
  // "<failed>" marks the numbers that must give E_FAIL. Only 0, 1 and 2 are answered here; 3 and
  // -1 test both sides of that range. Folder 2 is expected with exactly one trailing slash,
  // whether or not TMPDIR has one.
  const struct {
    LONG folder;
    std::string text;
  } cases[] = {
      {0, "/usr"}, {1, "/usr/lib"}, {2, temp.back() == '/' ? temp : temp + "/"}, {3, "<failed>"}, {-1, "<failed>"}};
  for (const auto& c : cases) {
    // Starts as null so that SysFreeString below has nothing to free when the call fails and
    // leaves it alone.
    BSTR text = nullptr;
    const HRESULT hr = special->get_SpecialFolder(c.folder, &text);
    EXPECT_EQ(hr, c.text == "<failed>" ? E_FAIL : S_OK) << c.folder;
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(kernel::Utf16ToUtf8(text).value(), c.text) << c.folder;
    }
    SysFreeString(text);
  }
  EXPECT_EQ(Text(*special, &SpecialFolder::get_TempFolder).back(), '/');
  EXPECT_EQ(Text(*special, &SpecialFolder::get_MediaFolder), "/srv/media");
  EXPECT_EQ(Text(*special, &SpecialFolder::get_DeviceFolder), "/usr/lib/firmware");
  EXPECT_EQ(Text(*special, &SpecialFolder::get_WallPaperFolder), "/usr/share/backgrounds");
  EXPECT_EQ(Text(*special, &SpecialFolder::get_ProgramFilesFolder), "/opt");
  EXPECT_EQ(Text(*special, &SpecialFolder::get_CommonFilesFolder), "/usr/local/share");
  EXPECT_EQ(Text(*special, &SpecialFolder::get_MyDocumentsFolder), docs().string());
  EXPECT_EQ(Text(*special, &SpecialFolder::get_WindowsFolder), "/usr");
  EXPECT_EQ(Text(*special, &SpecialFolder::get_SystemFolder), "/usr/lib");
}

TEST_F(Folders, SpecialFolderFailsWhenTheRegistryCannotBeOpened) {
  // A regular file stands where the registry root would need a directory, so no path below it can
  // be created.
  const std::string blocked = (dir_.path() / "file").string();
  std::ofstream(blocked) << "x";
  registry::SetRoot(blocked + "/registry");  // cannot be created: keys neither exist nor can be made
  // SpecialFolder must fail its construction here, unlike SharedFolder below, which is expected to
  // return S_OK.
  Created<SpecialFolder>(E_FAIL);
  auto shared = Created<SharedFolder>();  // still created, with empty values
  EXPECT_EQ(Text(*shared, &SharedFolder::get_BaseFolder), "");
  // Points the registry back at the fixture's own directory, since the root set above is not tied
  // to the objects of this test.
  registry::SetRoot(registry_.path().string());
}

TEST_F(Folders, SharedFoldersLieUnderTheCommonFilesFolder) {
  // The slash at the end of the registry value must not be doubled when "Velmora Shared" is
  // appended.
  SetText(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "CommonFilesDir", "/opt/common/");
  auto shared = Created<SharedFolder>();
  EXPECT_EQ(Text(*shared, &SharedFolder::get_BaseFolder), "/opt/common/Velmora Shared");
  EXPECT_EQ(Text(*shared, &SharedFolder::get_GeodeckFolder), "/opt/common/Velmora Shared/Geodeck");
  EXPECT_EQ(Text(*shared, &SharedFolder::get_GeneralFolder), "/opt/common/Velmora Shared/General");
  EXPECT_EQ(Text(*shared, &SharedFolder::get_FenricFolder), "/opt/common/Velmora Shared/Fenric");
  EXPECT_EQ(shared->get_FenricFolder(nullptr), E_POINTER);
}

}  // namespace
}  // namespace product_info_test
