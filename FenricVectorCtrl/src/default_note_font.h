// The note font a vector map object starts with in every slot: a 9-point
// Gothic ("ＭＳ ゴシック", 12 pixels at 96 dots per inch), weight 200, Japanese.
#pragma once

#include <string_view>

#include <gdi/text.h>

namespace fenric_vector {

inline LOGFONT DefaultNoteFont() {
  LOGFONT font{};
  font.lfHeight = -12;
  font.lfWeight = 200;
  font.lfCharSet = SHIFTJIS_CHARSET;
  const std::u16string_view face = u"ＭＳ ゴシック";
  face.copy(font.lfFaceName, face.size());
  return font;
}

}  // namespace fenric_vector
