// The natural size of a skin item: the pixel size of its first picture.
#pragma once

#include <gdi/types.h>
#include <xml/xmldom.h>

#include <string>

namespace tarkel_skin {

// The file an image path of the skin names: `name` ("\" read as "/") under
// `base_directory`, qualified; "" when that is no full path.
std::string SkinFilePath(const std::string& base_directory, std::u16string_view name);

// The width and height of the bitmap loaded from the first of the item's
// picture paths that exists; 0 x 0 when none exists or that file does not
// load as a bitmap (the later paths are not tried).
SIZE ItemNaturalSize(IXMLDOMNode* item, const std::string& base_directory);

}  // namespace tarkel_skin
