#include "image_files.h"

#include <com/ptr.h>
#include <gdi/gdi.h>
#include <kernel/codepage.h>
#include <ole/picture.h>

#include <gtest/gtest.h>

namespace {

HBITMAP MakeSection(int width, int height, void** bits = nullptr) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* unused = nullptr;
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, bits ? bits : &unused, nullptr, 0);
}

bool Alive(HBITMAP bitmap) {
  BITMAP info{};
  return GetObject(bitmap, sizeof info, &info) != 0;
}

TEST(OleCreatePictureIndirect, BitmapSizeInHimetricAndOwnership) {
  for (BOOL own : {TRUE, FALSE}) {
    HBITMAP bitmap = MakeSection(320, 240);
    PICTDESC desc{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
    desc.bmp.hbitmap = bitmap;
    com::ComPtr<IPicture> picture;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, own, reinterpret_cast<void**>(&picture)), S_OK);
    SHORT type = 0;
    LONG width = 0, height = 0;
    OLE_HANDLE handle = 0;
    picture->get_Type(&type);
    picture->get_Width(&width);
    picture->get_Height(&height);
    picture->get_Handle(&handle);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    EXPECT_EQ(width, 8467);
    EXPECT_EQ(height, 6350);
    EXPECT_EQ(handle, bitmap);
    picture = nullptr;
    EXPECT_EQ(Alive(bitmap), !own);
    if (!own) DeleteObject(bitmap);
  }
}

TEST(OleCreatePictureIndirect, RefusesBadDescriptionsWithoutTouchingTheHandle) {
  HBITMAP bitmap = MakeSection(4, 4);
  PICTDESC desc{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  desc.bmp.hbitmap = bitmap;
  void* out = reinterpret_cast<void*>(1);
  desc.cbSizeofstruct = 16;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  desc.cbSizeofstruct = sizeof(PICTDESC);
  desc.picType = 9;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);
  desc.picType = PICTYPE_BITMAP;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPictureDisp::iid, TRUE, &out), E_NOINTERFACE);
  EXPECT_TRUE(Alive(bitmap));  // a failed creation never deletes the caller's bitmap
  DeleteObject(bitmap);
  desc.bmp.hbitmap = bitmap;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, &out), E_INVALIDARG);  // stale handle
  EXPECT_EQ(OleCreatePictureIndirect(nullptr, IPicture::iid, TRUE, nullptr), E_POINTER);
}

TEST(OleLoadPicturePath, LoadsFilesRendersThemAndReportsErrors) {
  zn_testing::TempDir dir;
  for (const char* format : {"BMP3", "GIF"}) {
    SCOPED_TRACE(format);
    auto bytes = ole_test::Convert(dir.path(), 10, 8, 4, "", format);
    auto path = dir.path() / (std::string("picture.") + format);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto url = *kernel::Utf8ToUtf16("file://" + path.string());
    com::ComPtr<IPicture> picture;
    ASSERT_EQ(OleLoadPicturePath(url.c_str(), nullptr, 0, 0, IPicture::iid, reinterpret_cast<void**>(&picture)),
              S_OK);
    LONG width = 0, height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    EXPECT_EQ(width, 265);  // 10 px
    EXPECT_EQ(height, 212);  // 8 px

    void* bits = nullptr;
    HBITMAP target = MakeSection(10, 8, &bits);
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, target);
    ASSERT_EQ(picture->Render(dc, 0, 0, 10, 8, 0, height, width, -height, nullptr), S_OK);
    const uint8_t* top_left = static_cast<const uint8_t*>(bits) + 32 * 7;  // stride 32, top row last
    const uint8_t* bottom_right = static_cast<const uint8_t*>(bits) + 9 * 3;
    EXPECT_EQ(RGB(top_left[2], top_left[1], top_left[0]), ole_test::PatternColor(0, 0, 4));
    EXPECT_EQ(RGB(bottom_right[2], bottom_right[1], bottom_right[0]), ole_test::PatternColor(9, 7, 4));
    DeleteDC(dc);
    DeleteObject(target);
  }

  void* out = nullptr;
  auto missing = *kernel::Utf8ToUtf16((dir.path() / "missing.bmp").string());
  EXPECT_EQ(OleLoadPicturePath(missing.c_str(), nullptr, 0, 0, IPicture::iid, &out), CTL_E_PATHFILEACCESSERROR);
  auto text_path = dir.path() / "text.bmp";
  std::ofstream(text_path) << "not a picture";
  auto text = *kernel::Utf8ToUtf16(text_path.string());
  EXPECT_EQ(OleLoadPicturePath(text.c_str(), nullptr, 0, 0, IPicture::iid, &out), CTL_E_INVALIDPICTURE);
  EXPECT_EQ(OleLoadPicturePath(nullptr, nullptr, 0, 0, IPicture::iid, &out), E_INVALIDARG);
  auto icon_bytes = ole_test::Convert(dir.path(), 16, 16, 4, "", "ICO");
  auto icon_path = dir.path() / "picture.ico";
  std::ofstream(icon_path, std::ios::binary).write(reinterpret_cast<const char*>(icon_bytes.data()), icon_bytes.size());
  auto icon = *kernel::Utf8ToUtf16(icon_path.string());
  EXPECT_EQ(OleLoadPicturePath(icon.c_str(), nullptr, 0, 0, IPicture::iid, &out), E_NOTIMPL);
}

}  // namespace
