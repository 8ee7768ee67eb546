/*
 * Checks pictures made in two ways: from a bitmap or icon handle by OleCreatePictureIndirect, and
 * from a file by OleLoadPicturePath. The handle tests pass a GDI object to a picture, read its
 * properties back and look at who ends up owning the handle. The rendering tests have ImageMagick
 * convert a known pattern, save the bytes in a temporary folder, load them and draw the picture
 * into a 24-bit section, whose bytes are compared with the pattern. Sizes are expected in HIMETRIC
 * at 96 dpi, pixels * 2540 / 96 rounded to the nearest.
 */
#include "image_files.h"

#include <automation/variant.h>
#include <com/ptr.h>
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <ole/picture.h>

#include <gtest/gtest.h>
#include <zn_testing/gdi_handles.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using zn_testing::BitmapAlive;
using zn_testing::IconAlive;
using zn_testing::MakeRgbSection;

// An opaque black icon of `width` x `height`, or a monochrome one (mask and
// image stacked in one bitmap twice as high).
HICON MakeIcon(int width, int height, bool monochrome) {
  // CreateBitmap takes rows padded to 16 bits, so a width of 32 gives 4 bytes a row. The height is
  // doubled for the stacked monochrome form; the plain mask uses the first half. Zero mask bits
  // make every pixel opaque.
  std::vector<uint8_t> zeros(static_cast<size_t>((width + 15) / 16 * 2 * height * 2));
  const gdi::ScopedObject mask(CreateBitmap(width, monochrome ? 2 * height : height, 1, 1, zeros.data()));
  // Without a colour bitmap CreateIconIndirect reads the mask as the stacked form and takes half
  // its height as the icon's. Both bitmaps are released on return, so the icon must have its own
  // copies.
  const gdi::ScopedObject color(monochrome ? 0 : MakeRgbSection(width, height));
  const ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
  return CreateIconIndirect(&info);
}

TEST(OleCreatePictureIndirect, SizeInHimetricAttributesAndOwnershipOfBitmapsAndIcons) {
  struct Case {
    const char* name;
    SHORT type;
    // Called once for each ownership setting, since a picture that owns the handle destroys it.
    OLE_HANDLE (*make)();
    bool (*alive)(OLE_HANDLE);
    BOOL (*free)(uint32_t);
    LONG width, height;
    DWORD attributes;
  };
  // The sizes follow from the pixels: 320 * 2540 / 96 = 8466.7, so 8467; 16 gives 423.3, so 423; 4
  // gives 105.8, so 106. The stacked monochrome icon must report 4 pixels of height, not 8.
  const Case cases[] = {
      {"bitmap", PICTYPE_BITMAP, [] { return MakeRgbSection(320, 240); }, BitmapAlive, DeleteObject, 8467, 6350, 0},
      {"icon", PICTYPE_ICON, [] { return MakeIcon(32, 16, false); }, IconAlive, DestroyIcon, 847, 423,
       PICTURE_TRANSPARENT},
      {"monochrome icon", PICTYPE_ICON, [] { return MakeIcon(4, 4, true); }, IconAlive, DestroyIcon, 106, 106,
       PICTURE_TRANSPARENT},
  };
  for (const Case& c : cases) {
    for (BOOL own : {TRUE, FALSE}) {
      SCOPED_TRACE(std::string(c.name) + (own ? " owned" : " not owned"));
      const OLE_HANDLE handle = c.make();
      ASSERT_NE(handle, 0u);
      PICTDESC desc{sizeof(PICTDESC), static_cast<UINT>(c.type), {}};
      if (c.type == PICTYPE_BITMAP)
        desc.bmp.hbitmap = handle;
      else
        desc.icon.hicon = handle;
      com::ComPtr<IPicture> picture;
      ASSERT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, own, reinterpret_cast<void**>(&picture)), S_OK);
      SHORT type = 0;
      LONG width = 0, height = 0;
      OLE_HANDLE got = 0;
      // Starts at a value no case expects, so that the bitmap's 0 must have been written by the
      // call.
      DWORD attributes = 9;
      picture->get_Type(&type);
      picture->get_Width(&width);
      picture->get_Height(&height);
      picture->get_Handle(&got);
      picture->get_Attributes(&attributes);
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      EXPECT_EQ(got, handle);
      EXPECT_EQ(attributes, c.attributes);
      // Drops the last reference. An owned handle must be gone after this, and one not owned must
      // still live and is freed here; freeing the owned one as well would delete it twice.
      picture = nullptr;
      EXPECT_EQ(c.alive(handle), !own);
      if (!own) c.free(handle);
    }
  }
}

TEST(OleCreatePictureIndirect, RefusesBadDescriptionsWithoutTouchingTheHandle) {
  HBITMAP bitmap = MakeRgbSection(4, 4);
  PICTDESC desc{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  desc.bmp.hbitmap = bitmap;
  // Starts as a non-null value to show that a failed call clears it.
  void* out = reinterpret_cast<void*>(1);
  desc.cbSizeofstruct = 16;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  desc.cbSizeofstruct = sizeof(PICTDESC);
  desc.picType = 9;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);
  desc.picType = PICTYPE_BITMAP;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_IClassFactory, TRUE, &out), E_NOINTERFACE);  // not a picture's
  // The three calls before this passed TRUE for ownership, so a creation that took the handle over
  // before it failed would have deleted the bitmap.
  EXPECT_TRUE(BitmapAlive(bitmap));  // a failed creation never deletes the caller's bitmap
  DeleteObject(bitmap);
  desc.bmp.hbitmap = bitmap;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);  // stale handle
  HICON icon = MakeIcon(4, 4, false);
  // Destroyed at once, so that the description below names an icon that no longer exists.
  DestroyIcon(icon);
  desc.picType = PICTYPE_ICON;
  desc.icon.hicon = icon;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);
  desc.picType = PICTYPE_ENHMETAFILE;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_NOTIMPL);
  EXPECT_EQ(OleCreatePictureIndirect(nullptr, IPicture::iid, TRUE, nullptr), E_POINTER);
}

// Script and callers that hand pictures out as IDispatch read the same
// properties by name; nothing can be set.
TEST(OleCreatePictureIndirect, PicturesAnswerTheirPropertiesByName) {
  PICTDESC desc{sizeof(PICTDESC), PICTYPE_ICON, {}};
  desc.icon.hicon = MakeIcon(10, 8, false);
  com::ComPtr<IDispatch> picture;
  ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IDispatch, TRUE, reinterpret_cast<void**>(picture.GetAddressOf())),
            S_OK);
  // The interface's usual spellings are Handle, hPal, Type, Width and Height, so HPAL, type and
  // height need a lookup that ignores case. 10 pixels are 264.6 units, so 265, and 8 are 211.7, so
  // 212.
  struct Case {
    const char16_t* name;
    VARTYPE type;
    LONG value;
  } cases[] = {{u"Handle", VT_I4, static_cast<LONG>(desc.icon.hicon)},
               {u"HPAL", VT_I4, 0},
               {u"type", VT_I2, PICTYPE_ICON},
               {u"Width", VT_I4, 265},
               {u"height", VT_I4, 212}};
  DISPPARAMS none{};
  for (const Case& c : cases) {
    SCOPED_TRACE(kernel::Utf16ToUtf8Lossy(c.name));
    LPOLESTR name = const_cast<LPOLESTR>(c.name);
    DISPID id = 0;
    ASSERT_EQ(picture->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), S_OK);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(picture->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
    EXPECT_EQ(value.vt, c.type);
    // The members share storage and a VT_I2 value fills just iVal, so the type decides which one
    // is read.
    EXPECT_EQ(c.type == VT_I2 ? value.iVal : value.lVal, c.value);
    EXPECT_EQ(picture->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
  }
  LPOLESTR unknown = const_cast<LPOLESTR>(u"Render");
  DISPID id = 0;
  EXPECT_EQ(picture->GetIDsOfNames(GUID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // The id was 0 before, so this shows that the failed lookup wrote it.
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(OleLoadPicturePath, LoadsFilesRendersThemAndReportsErrors) {
  zn_testing::TempDir dir;
  for (const char* format : {"BMP3", "GIF"}) {
    SCOPED_TRACE(format);
    auto bytes = ole_test::Convert(dir.path(), 10, 8, 4, "", format);
    auto path = dir.path() / (std::string("picture.") + format);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A file URL here; the failing cases below pass plain paths.
    auto url = *kernel::Utf8ToUtf16("file://" + path.string());
    com::ComPtr<IPicture> picture;
    ASSERT_EQ(OleLoadPicturePath(url.c_str(), nullptr, 0, 0, IPicture::iid, reinterpret_cast<void**>(&picture)), S_OK);
    LONG width = 0, height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    EXPECT_EQ(width, 265);   // 10 px
    EXPECT_EQ(height, 212);  // 8 px

    void* bits = nullptr;
    const gdi::ScopedObject target(MakeRgbSection(10, 8, &bits));
    const gdi::ScopedDC dc(CreateCompatibleDC(0));
    const gdi::ScopedSelection selected(dc.get(), target.get());
    // The source rectangle is in HIMETRIC with y counted upwards from the bottom. Starting at
    // height and going by -height therefore draws the picture upright.
    ASSERT_EQ(picture->Render(dc.get(), 0, 0, 10, 8, 0, height, width, -height, nullptr), S_OK);
    // 10 pixels of 3 bytes are 30, padded to 32. The section is stored bottom up, so the top row
    // starts at byte 224, and pixel (9, 7) is at byte 27 of the first row. Bytes are in the order
    // blue, green, red.
    const uint8_t* top_left = static_cast<const uint8_t*>(bits) + 32 * 7;  // stride 32, top row last
    const uint8_t* bottom_right = static_cast<const uint8_t*>(bits) + 9 * 3;
    EXPECT_EQ(RGB(top_left[2], top_left[1], top_left[0]), ole_test::PatternColor(0, 0, 4));
    EXPECT_EQ(RGB(bottom_right[2], bottom_right[1], bottom_right[0]), ole_test::PatternColor(9, 7, 4));
  }

  void* out = nullptr;
  auto missing = *kernel::Utf8ToUtf16((dir.path() / "missing.bmp").string());
  EXPECT_EQ(OleLoadPicturePath(missing.c_str(), nullptr, 0, 0, IPicture::iid, &out), CTL_E_PATHFILEACCESSERROR);
  auto text_path = dir.path() / "text.bmp";
  // This file opens and reads well but holds no picture, hence another error than for the missing
  // one.
  std::ofstream(text_path) << "not a picture";
  auto text = *kernel::Utf8ToUtf16(text_path.string());
  EXPECT_EQ(OleLoadPicturePath(text.c_str(), nullptr, 0, 0, IPicture::iid, &out), CTL_E_INVALIDPICTURE);
  EXPECT_EQ(OleLoadPicturePath(nullptr, nullptr, 0, 0, IPicture::iid, &out), E_INVALIDARG);
}

// Paths come from skin files: a link to a picture loads, but what is not a
// plain file (a FIFO nobody writes to, a folder, an endless device) is
// refused at once.
TEST(OleLoadPicturePath, FollowsLinksButReadsOnlyPlainFiles) {
  zn_testing::TempDir dir;
  const auto picture = dir.path() / "picture.bmp";
  const auto bytes = ole_test::Convert(dir.path(), 4, 4, 4, "", "BMP3");
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::filesystem::create_symlink(picture, dir.path() / "link.bmp");
  // Opening a FIFO for reading normally waits for a writer, so a loader that simply opened the
  // path would hang the test here. /dev/zero below never ends, which would do the same to a loader
  // reading up to the end.
  ASSERT_EQ(mkfifo((dir.path() / "fifo.bmp").c_str(), 0600), 0);
  const struct {
    std::string path;
    HRESULT expected;
  } cases[] = {
      {(dir.path() / "link.bmp").string(), S_OK},
      {(dir.path() / "fifo.bmp").string(), CTL_E_PATHFILEACCESSERROR},
      {dir.path().string(), CTL_E_PATHFILEACCESSERROR},
      {"/dev/zero", CTL_E_PATHFILEACCESSERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    com::ComPtr<IPicture> loaded;
    EXPECT_EQ(OleLoadPicturePath(kernel::Utf8ToUtf16(c.path)->c_str(), nullptr, 0, 0, IPicture::iid,
                                 reinterpret_cast<void**>(loaded.GetAddressOf())),
              c.expected);
  }
}

TEST(OleLoadPicturePath, IconFilesBecomeIconPicturesDrawnOverWhatIsBelow) {
  zn_testing::TempDir dir;
  // Colour 0 of the pattern is RGB(5, 9, 255), the #0509FF that convert is told to make
  // transparent. The two must change together.
  const COLORREF transparent = ole_test::PatternColor(0, 0, 4);
  auto bytes = ole_test::Convert(dir.path(), 10, 8, 4, "-transparent '#0509FF'", "ICO");
  auto path = dir.path() / "picture.ico";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto name = *kernel::Utf8ToUtf16(path.string());
  com::ComPtr<IPicture> picture;
  ASSERT_EQ(OleLoadPicturePath(name.c_str(), nullptr, 0, 0, IPicture::iid, reinterpret_cast<void**>(&picture)), S_OK);
  SHORT type = 0;
  LONG width = 0, height = 0;
  picture->get_Type(&type);
  picture->get_Width(&width);
  picture->get_Height(&height);
  EXPECT_EQ(type, PICTYPE_ICON);
  EXPECT_EQ(width, 265);   // 10 px
  EXPECT_EQ(height, 212);  // 8 px

  void* bits = nullptr;
  const gdi::ScopedObject target(MakeRgbSection(10, 8, &bits));
  // None of the four pattern colours is this grey, so a pixel that still has it was left alone by
  // the drawing.
  std::memset(bits, 0x40, 32 * 8);
  {
    // The inner scope deselects the section and deletes the DC before the pixels are read.
    const gdi::ScopedDC dc(CreateCompatibleDC(0));
    const gdi::ScopedSelection selected(dc.get(), target.get());
    ASSERT_EQ(picture->Render(dc.get(), 0, 0, 10, 8, 0, height, width, -height, nullptr), S_OK);
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(bits) + 32 * (7 - y) + 3 * x;
      const COLORREF expected =
          ole_test::PatternColor(x, y, 4) == transparent ? RGB(0x40, 0x40, 0x40) : ole_test::PatternColor(x, y, 4);
      EXPECT_EQ(RGB(p[2], p[1], p[0]), expected) << x << "," << y;
    }
  }
  // The handle is fetched while the picture lives, because nothing else here knows it.
  OLE_HANDLE icon = 0;
  picture->get_Handle(&icon);
  picture = nullptr;
  EXPECT_FALSE(IconAlive(icon));  // the picture owned it

  // Cuts the end of the image data while the icon's header and directory at the front stay whole.
  // Opening the stream again truncates the file, so no old bytes remain behind.
  bytes.resize(bytes.size() - 10);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  void* out = nullptr;
  EXPECT_EQ(OleLoadPicturePath(name.c_str(), nullptr, 0, 0, IPicture::iid, &out), CTL_E_INVALIDPICTURE);
}

}  // namespace
