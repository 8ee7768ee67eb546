#include "unit_address.h"

#include <array>
#include <string>

namespace fenric_vector {

namespace {

constexpr std::array<int64_t, 14> kRealScales = {781,    1562,   3125,   6250,   12500,   25000,   50000,
                                                 100000, 200000, 400000, 800000, 1600000, 3200000, 6400000};

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int32_t ScaleIdOf(int64_t real_scale) {
  for (size_t i = 0; i < kRealScales.size(); ++i) {
    if (kRealScales[i] == real_scale) return static_cast<int32_t>(i);
  }
  return -1;
}

int64_t UnitSize(int64_t real_scale) { return (real_scale + 1) * 8192 / 6400000; }

int64_t DataScale(int64_t real_scale, int64_t magnification) {
  if (real_scale == 1562) return magnification * 15625 / 10;
  if (real_scale == 781) return magnification * 78125 / 100;
  return magnification * real_scale;
}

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
