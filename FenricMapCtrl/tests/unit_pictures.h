// Unit pictures for the plot engine's tests: a 320 x 240, 24-bit bitmap of
// one colour inside a picture that owns it.
#pragma once

#include <com/ptr.h>
#include <gdi/bitmap.h>
#include <gdi/objects.h>
#include <ole/picture.h>

#include <cstdint>

namespace fenric_map_test {

inline com::ComPtr<IPicture> MakeUnitPicture(COLORREF colour) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* row = static_cast<uint8_t*>(bits);
  for (int i = 0; i < 320 * 240; ++i) {  // rows of 960 bytes: no padding
    row[3 * i] = static_cast<uint8_t>(colour >> 16);
    row[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
    row[3 * i + 2] = static_cast<uint8_t>(colour);
  }
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_BITMAP;
  desc.bmp.hbitmap = bitmap;
  com::ComPtr<IPicture> picture;
  if (FAILED(OleCreatePictureIndirect(&desc, IPicture::iid, TRUE, picture.ReleaseAndGetVoidAddress()))) {
    DeleteObject(bitmap);
  }
  return picture;
}

}  // namespace fenric_map_test
