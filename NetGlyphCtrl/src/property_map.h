// The control's saved state: its extent and the properties of its property
// map, in map order, read and written through the control's IDispatch so that
// every value passes the same checks as a caller's put.
//
// Stream form (little-endian, our own layout): u32 version 1; u32 extent
// width and height in HIMETRIC; one i32 for each numeric property in map
// order (16-bit ones sign-extended, colours as their bits); then the font:
// u8 0 (none) or 1 followed by u16 name length (at most 255), the name's
// UTF-16 units, i64 size (points x 10,000), i16 weight, i16 character set and
// u8 flags (1 italic, 2 underline, 4 strikethrough). Loading reads exactly
// these bytes, so data after them in the stream stays for its owner, and
// nothing is applied unless all of them were read and are valid.
//
// Property-bag form: "_cx" and "_cy" as VT_UI4, then each property by name;
// the font as the font object (VT_DISPATCH). Loading asks for each name with
// the property's own type, converts what the bag answers to it, and skips
// the names the bag does not hold.
#pragma once

#include <automation/dispatch.h>
#include <ole/data_object.h>
#include <ole/persist.h>
#include <ole/stream.h>

namespace net_glyph {

struct PersistedProperty {
  const char16_t* name;
  DISPID id;
  VARTYPE type;
};

inline constexpr PersistedProperty kPersistedProperties[] = {
    {u"DrawStyle", -508, VT_I4}, {u"FillColor", -510, VT_UI4}, {u"FillStyle", -511, VT_I4},
    {u"Scale", 1, VT_I4},        {u"LabelColor", 2, VT_UI4},   {u"LabelPoint", 3, VT_I2},
    {u"Width", 4, VT_I2},        {u"LineColor", 5, VT_UI4},    {u"LabelBkColor", 6, VT_UI4},
    {u"XOffset", 34, VT_I4},     {u"YOffset", 35, VT_I4},      {u"Font", -512, VT_DISPATCH},
};

HRESULT SavePropertiesToStream(IDispatch* control, const SIZEL& extent, IStream* stream);
// E_FAIL for a stream that ends early or holds another version or an
// invalid font; otherwise the first failing put's result.
HRESULT LoadPropertiesFromStream(IDispatch* control, IStream* stream, SIZEL* extent);

HRESULT SavePropertiesToBag(IDispatch* control, const SIZEL& extent, IPropertyBag* bag);
// A value the bag holds that does not convert to its property's type, or
// that the property refuses, fails the load with that error (the properties
// before it are already set).
HRESULT LoadPropertiesFromBag(IDispatch* control, IPropertyBag* bag, IErrorLog* log, SIZEL* extent);

}  // namespace net_glyph
