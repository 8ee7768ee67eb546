/*
 * Loads an icon file into a picture object and reads the handle from it on request, giving 0 when
 * there is no picture.
 */
#include <map_window/icon_resource.h>

namespace map_window {

IconResource::IconResource(HINSTANCE module, WORD id, int size) {
  const std::string path = ResourceFilePath(module, id, ".ico");
  if (!path.empty())
    ole::LoadIconPicture(path, size, IPicture::iid, reinterpret_cast<void**>(picture_.ReleaseAndGetAddressOf()));
}

HICON IconResource::get() const {
  OLE_HANDLE handle = 0;
  if (!picture_ || FAILED(picture_->get_Handle(&handle))) return 0;
  return static_cast<HICON>(handle);
}

}  // namespace map_window
