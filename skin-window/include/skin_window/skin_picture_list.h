// A static showing one of the thirteen pictures of its skin item
// ("PictureList/Parts0" to "Parts12"), the one the owner selects; nothing
// until then.
#pragma once

#include <skin_window/skin_control.h>

#include <array>

namespace skin_window {

class SkinPictureList : public SkinControl {
 public:
  static constexpr int kPictures = 13;

  SkinPictureList() = default;
  // Shows picture `index` (0 to 12) and repaints at once; E_INVALIDARG
  // for any other index.
  HRESULT SelectPicture(int index);

 protected:
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  std::array<com::ComPtr<IPicture>, kPictures> pictures_;
  IPicture* current_ = nullptr;
};

}  // namespace skin_window
