/*
 * Loads a numbered set of skin pictures and paints the one that SelectPicture last chose, holding
 * it as a bare pointer into the array.
 */
#include <skin_window/skin_picture_list.h>

#include <kernel/codepage.h>
#include <user/user.h>

#include <string>

namespace skin_window {

void SkinPictureList::LoadPictures() {
  for (int i = 0; i < kPictures; ++i) {
    const std::u16string path = u"PictureList/Parts" + kernel::Utf8ToUtf16Lossy(std::to_string(i)) + u"/Image/Source";
    pictures_[i] = LoadPicture(path.c_str());
  }
  // The bare pointer would refer to a picture just replaced, so nothing stays selected until the
  // next SelectPicture.
  current_ = nullptr;
}

const char16_t* SkinPictureList::MaskPath() const { return u"PictureList/Parts0/Image/Mask"; }

HRESULT SkinPictureList::SelectPicture(int index) {
  if (index < 0 || index >= kPictures) return E_INVALIDARG;
  current_ = pictures_[index].Get();
  RepaintRegion();
  // UpdateWindow has the pending paint handled before the call returns.
  if (window()) UpdateWindow(window());
  return S_OK;
}

bool SkinPictureList::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) {
  if (message != WM_PAINT) return false;
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window(), &paint);
  if (dc) PaintPicture(dc, current_);
  EndPaint(window(), &paint);
  *result = 0;
  return true;
}

}  // namespace skin_window
