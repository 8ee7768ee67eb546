// Reading a shape's points from the arrays page scripts and programs pass.
#include "coordinate_array.h"

#include <automation/bstr.h>
#include <automation/safearray.h>
#include <automation/variant.h>

#include <gtest/gtest.h>

namespace net_glyph {
namespace {

// A VARIANT holding a new one-dimensional array of `vt` elements.
struct ArrayArg {
  // `lower_bound` is the index of the first element. Arrays from programs needn't start at 0, so a
  // reader has to ask for the bound.
  ArrayArg(VARTYPE vt, ULONG count, LONG lower_bound = 0) {
    VariantInit(&v);
    v.vt = VT_ARRAY | vt;
    v.parray = SafeArrayCreateVector(vt, lower_bound, count);
  }
  ~ArrayArg() { VariantClear(&v); }
  // The index is the array's own, counted from its lower bound: with bound 1 and five elements it
  // runs from 1 to 5.
  void PutLong(LONG index, LONG value) { SafeArrayPutElement(v.parray, &index, &value); }
  void PutVariant(LONG index, VARIANT value) { SafeArrayPutElement(v.parray, &index, &value); }
  VARIANT v;
};

// A refused array gives an empty list here. Tests for a refusal therefore call ReadCoordinates
// itself, where refusal and an empty chain stay distinct.
std::vector<Position> Points(const VARIANT& v) {
  std::optional<PointChain> chain = ReadCoordinates(v);
  return chain ? chain->points : std::vector<Position>{};
}

TEST(CoordinateArray, ReadsIntegerPairsAndIgnoresATrailingValue) {
  // The values are 10, 20, 30, 40 and 50 at the indexes 1 to 5. They pair up as (10, 20) and (30,
  // 40), and 50 has no partner.
  ArrayArg array(VT_I4, 5, 1);
  for (LONG i = 0; i < 5; ++i) array.PutLong(i + 1, 10 * (i + 1));
  EXPECT_EQ(Points(array.v), (std::vector<Position>{{10, 20}, {30, 40}}));

  // Fewer than two values make no point, and that is a refusal, not an empty chain.
  ArrayArg one(VT_I4, 1), none(VT_I4, 0);
  EXPECT_FALSE(ReadCoordinates(one.v));
  EXPECT_FALSE(ReadCoordinates(none.v));
}

TEST(CoordinateArray, ReadsVariantElementsAsScriptsPassThem) {
  ArrayArg array(VT_VARIANT, 6);
  VARIANT v;
  v.vt = VT_I2;
  v.iVal = -5;
  array.PutVariant(0, v);
  v.vt = VT_I4;
  v.lVal = 70000;
  array.PutVariant(1, v);
  LONG referenced = 12;
  // The element keeps a pointer to `referenced`, so that variable has to live until the array has
  // been read.
  v.vt = VT_BYREF | VT_I4;
  v.plVal = &referenced;
  array.PutVariant(2, v);
  // Text isn't parsed: "99" reads as 0, which makes the second point (12, 0). The doubles below,
  // 3.0 twice, likewise read as (0, 0).
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"99");
  array.PutVariant(3, v);
  // Putting a VARIANT into the array copied the string too, so the local one is freed here without
  // touching the element.
  VariantClear(&v);
  v.vt = VT_R8;
  v.dblVal = 3.0;
  array.PutVariant(4, v);
  array.PutVariant(5, v);
  EXPECT_EQ(Points(array.v), (std::vector<Position>{{-5, 70000}, {12, 0}, {0, 0}}));
}

TEST(CoordinateArray, FollowsReferencesToTheArray) {
  ArrayArg array(VT_I4, 4);
  const LONG values[] = {10, 20, 5, 30};
  for (LONG i = 0; i < 4; ++i) array.PutLong(i, values[i]);

  // Neither VARIANT owns anything: both only point at the array that `array` frees, so they
  // mustn't be cleared.
  VARIANT by_ref;
  by_ref.vt = VT_BYREF | VT_ARRAY | VT_I4;
  by_ref.pparray = &array.v.parray;
  VARIANT to_variant;
  to_variant.vt = VT_BYREF | VT_VARIANT;
  to_variant.pvarVal = &by_ref;
  std::optional<PointChain> chain = ReadCoordinates(to_variant);
  ASSERT_TRUE(chain);
  // The points are (10, 20) and (5, 30). The box lists the least longitude, the greatest latitude,
  // the greatest longitude and the least latitude: 5, 30, 10, 20.
  EXPECT_EQ(chain->box, (PositionBox{5, 30, 10, 20}));

  // A reference to itself, or a reference to a number, is no array.
  VARIANT loop;
  // Following references has to stop after some number of steps, or this call would never return.
  loop.vt = VT_BYREF | VT_VARIANT;
  loop.pvarVal = &loop;
  EXPECT_FALSE(ReadCoordinates(loop));
  LONG number = 3;
  VARIANT number_ref;
  number_ref.vt = VT_BYREF | VT_R4;
  number_ref.plVal = &number;
  EXPECT_FALSE(ReadCoordinates(number_ref));
}

TEST(CoordinateArray, RefusesArraysItCannotRead) {
  // An array typed as doubles is refused whole, unlike a double inside a VARIANT array, which
  // reads as 0.
  ArrayArg doubles(VT_R8, 4);
  EXPECT_FALSE(ReadCoordinates(doubles.v));

  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  VARIANT matrix;
  matrix.vt = VT_ARRAY | VT_I4;
  matrix.parray = SafeArrayCreate(VT_I4, 2, bounds);
  EXPECT_FALSE(ReadCoordinates(matrix));
  // Created without the ArrayArg helper, so it is cleared by hand.
  VariantClear(&matrix);

  ArrayArg off_globe(VT_I4, 2);
  off_globe.PutLong(0, kMaxLongitude + 1);
  EXPECT_FALSE(ReadCoordinates(off_globe.v));

  // One point more than the limit, at two values to a point.
  ArrayArg too_long(VT_I4, 2 * (kMaxShapePoints + 1));
  EXPECT_FALSE(ReadCoordinates(too_long.v));

  VARIANT number;
  number.vt = VT_I4;
  number.lVal = 1;
  EXPECT_FALSE(ReadCoordinates(number));
}

}  // namespace
}  // namespace net_glyph
