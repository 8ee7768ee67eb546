/*
 * Turns the VARIANT a caller passes into a checked list of positions with its bounding box.
 * ResolveArray follows references to the array and reports its element type, from which
 * ReadCoordinates picks how to read the values. The array is locked only while the values are
 * copied, and the checks on the positions run on the copy.
 */
#include "coordinate_array.h"

#include <automation/safearray.h>

#include <algorithm>
#include <cstring>

namespace net_glyph {
namespace {

// The element type of the VARIANT that holds the array (flags removed), or
// nothing when `v` does not lead to an array.
std::optional<VARTYPE> ResolveArray(const VARIANT& coordinates, SAFEARRAY** array) {
  const VARIANT* v = &coordinates;
  // Depths 0 to 8 allow eight references to be followed; a ninth ends the loop without an array,
  // which also stops a VARIANT that refers to itself.
  for (int depth = 0; depth <= kMaxVariantDepth; ++depth) {
    const VARTYPE vt = v->vt;
    // Tested before the plain array case, which would also match and would take the pointer to the
    // array pointer for the array.
    if ((vt & VT_BYREF) && (vt & VT_ARRAY)) {
      if (!v->pparray) return std::nullopt;
      *array = *v->pparray;
    } else if (vt == (VT_BYREF | VT_VARIANT)) {
      // Only a reference to a VARIANT is one; other references hold numbers.
      if (!v->pvarVal) return std::nullopt;
      v = v->pvarVal;
      continue;
    } else if (vt & VT_ARRAY) {
      *array = v->parray;
    } else {
      return std::nullopt;
    }
    if (!*array) return std::nullopt;
    return static_cast<VARTYPE>(vt & ~(VT_BYREF | VT_ARRAY));
  }
  return std::nullopt;
}

}  // namespace

int32_t IntegerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_BYREF | VT_I2: return v.piVal ? *v.piVal : 0;
    case VT_BYREF | VT_I4: return v.plVal ? *v.plVal : 0;
    default: return 0;
  }
}

SAFEARRAY* ResolveCoordinateArray(const VARIANT& coordinates) {
  SAFEARRAY* array = nullptr;
  return ResolveArray(coordinates, &array) ? array : nullptr;
}

std::optional<PointChain> ReadCoordinates(const VARIANT& coordinates) {
  SAFEARRAY* array = nullptr;
  const std::optional<VARTYPE> type = ResolveArray(coordinates, &array);
  if (!type || array->cDims != 1) return std::nullopt;
  const bool integers = (*type & 3) != 0;
  const bool variants = !integers && (*type & 0x0C) != 0;
  if (!integers && !variants) return std::nullopt;
  // The bit tests are broad, and the element size settles it: VT_R8 (5) passes as an integer type
  // but has 8-byte elements, so it is refused here.
  if (array->cbElements != (integers ? 4u : sizeof(VARIANT))) return std::nullopt;

  // Seven elements give three pairs, and the last value is dropped.
  const size_t pairs = array->rgsabound[0].cElements / 2;
  if (pairs == 0 || pairs > kMaxShapePoints) return std::nullopt;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return std::nullopt;
  auto value = [&](size_t i) -> int32_t {
    if (variants) return IntegerOf(static_cast<const VARIANT*>(data)[i]);
    int32_t n;
    std::memcpy(&n, static_cast<const char*>(data) + i * 4, 4);
    return n;
  };

  PointChain chain;
  chain.points.reserve(pairs);
  for (size_t i = 0; i < pairs; ++i) chain.points.push_back({value(2 * i), value(2 * i + 1)});
  // Unlocked before the positions are checked, since that loop can return early.
  SafeArrayUnaccessData(array);

  // The box starts at the first point and not at zero, which would stretch it to position 0, 0.
  const Position& first = chain.points.front();
  chain.box = {first.longitude, first.latitude, first.longitude, first.latitude};
  for (const Position& p : chain.points) {
    if (!IsValidPosition(p.longitude, p.latitude)) return std::nullopt;
    chain.box.west = std::min<int64_t>(chain.box.west, p.longitude);
    chain.box.east = std::max<int64_t>(chain.box.east, p.longitude);
    chain.box.south = std::min<int64_t>(chain.box.south, p.latitude);
    chain.box.north = std::max<int64_t>(chain.box.north, p.latitude);
  }
  return chain;
}

}  // namespace net_glyph
