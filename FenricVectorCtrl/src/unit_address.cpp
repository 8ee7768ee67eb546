/*
 * Turns real scales and unit positions into data scales, unit edges and server query text, without
 * keeping any state. UnitUrl puts its prefix and type before the text of MeshQuery, which first
 * computes the mesh key of the point.
 */
#include "unit_address.h"

#include <map_scales/map_scales.h>

#include <array>
#include <string>

namespace fenric_vector {

namespace {

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int32_t ScaleIdOf(int64_t real_scale) { return map_scales::IndexOf(real_scale); }

int64_t UnitSize(int64_t real_scale) { return map_scales::UnitFactor(real_scale); }

// 1562 stands for 1562.5 and 781 for 781.25, so 781 at magnification 2 gives 2 * 78125 / 100 =
// 1562. Multiplying before dividing keeps the fraction until the end.
int64_t DataScale(int64_t real_scale, int64_t magnification) {
  if (real_scale == 1562) return magnification * 15625 / 10;
  if (real_scale == 781) return magnification * 78125 / 100;
  return magnification * real_scale;
}

// Needs a nonzero size and a code not below the origin, as the division truncates toward zero.
// Size 10, origin 5 and code 27 give 10 * 2 + 5 = 25.
int64_t AlignToUnit(int64_t code, int64_t size, int64_t origin) { return size * ((code - origin) / size) + origin; }

std::u16string MeshQuery(int32_t x, int32_t y, int32_t scale_id) {
  return MeshQuery(ComputeMeshKey(x, y, scale_id).value_or(MeshKey{0, scale_id, 0, 0}));
}

std::u16string MeshQuery(const MeshKey& key) {
  return Ascii("MeshCode=" + std::to_string(key.MeshCode) + "&ScaleID=" + std::to_string(key.ScaleID) +
               "&Xpos=" + std::to_string(key.Xpos) + "&Ypos=" + std::to_string(key.Ypos));
}

std::u16string UnitUrl(std::u16string_view prefix, bool city, int32_t x, int32_t y, int32_t scale_id) {
  std::u16string url(prefix);
  url += city ? u"Type=city&" : u"Type=base&";
  url += MeshQuery(x, y, scale_id);
  return url;
}

}  // namespace fenric_vector
