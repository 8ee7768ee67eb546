/*
 * Finds how large a skin item is by nature, in pixels. The item's XML is searched for a picture
 * path, the path is turned into a file name under the skin's folder, and the file is loaded to
 * read its bitmap's dimensions. A failure along the way gives 0 x 0 and not an error.
 */
#include "natural_size.h"

#include <automation/bstr.h>
#include <com/ptr.h>
#include <gdi/bitmap.h>
#include <gdi/objects.h>
#include <kernel/codepage.h>
#include <ole/picture.h>
#include <shell/path.h>

#include <algorithm>

namespace tarkel_skin {
namespace {

// Where an item's picture may be, in the order they are tried.
constexpr const char16_t* kPicturePaths[] = {
    u"Button/ButtonUp/Image/Source",    u"Slider/Base/Image/Source", u"Picture/Image/Source", u"Image/Source",
    u"PictureList/Parts0/Image/Source",
};

SIZE BitmapSize(const std::string& path) {
  if (path.empty()) return {0, 0};
  com::ComPtr<IPicture> picture;
  const std::u16string wide = kernel::Utf8ToUtf16Lossy(path);
  if (FAILED(OleLoadPicturePath(wide.c_str(), nullptr, 0, 0, IPicture::iid,
                                reinterpret_cast<void**>(picture.GetAddressOf())))) {
    return {0, 0};
  }
  OLE_HANDLE handle = 0;
  BITMAP bitmap{};
  // The handle's type is checked first, because a picture may also be an icon or a metafile, and a
  // BITMAP describes neither.
  if (FAILED(picture->get_Handle(&handle)) || GetObjectType(static_cast<HGDIOBJ>(handle)) != OBJ_BITMAP ||
      !GetObject(static_cast<HGDIOBJ>(handle), sizeof bitmap, &bitmap)) {
    return {0, 0};
  }
  return {bitmap.bmWidth, bitmap.bmHeight};
}

}  // namespace

std::string SkinFilePath(const std::string& base_directory, std::u16string_view name) {
  std::string file = kernel::Utf16ToUtf8Lossy(name);
  std::replace(file.begin(), file.end(), '\\', '/');
  return shell::QualifyPath(base_directory + file);
}

SIZE ItemNaturalSize(IXMLDOMNode* item, const std::string& base_directory) {
  for (const char16_t* path : kPicturePaths) {
    com::ComPtr<IXMLDOMNode> source;
    // A path that matches nothing may still return a success code, so the pointer is checked as
    // well.
    if (FAILED(item->selectSingleNode(automation::Bstr(path).Get(), source.GetAddressOf())) || !source) continue;
    automation::Bstr name;
    if (FAILED(source->get_text(name.ReleaseAndGetAddressOf()))) return {0, 0};
    return BitmapSize(SkinFilePath(base_directory, name.View()));
  }
  return {0, 0};
}

}  // namespace tarkel_skin
