// VariantChangeType. The rules, applied to the source after a VT_BYREF is
// followed:
//  - the same type: a copy. Any type but VT_NULL → VT_EMPTY: empty.
//  - VT_NULL converts only to VT_NULL; VT_EMPTY → VT_NULL gives VT_NULL.
//  - VT_EMPTY → numbers 0, VT_BSTR "", VT_BOOL false, DATE 0, interfaces null.
//  - Numbers (VT_BOOL being -1 or 0) → numbers with range checks
//    (DISP_E_OVERFLOW, also for NaN to an integer); reals and currency round
//    to integers half to even. BOOL true is -1, so it overflows unsigned types.
//  - → VT_BOOL: non-zero is VARIANT_TRUE. Text "True"/"False" (any case) or a number.
//  - → VT_DATE from numbers: the value, if it lies in years 100..9999.
//  - Text → numbers: the decimal form of number_text.h (DISP_E_TYPEMISMATCH
//    otherwise), converted exactly and then range-checked.
//  - Text ↔ VT_DATE: "YYYY-MM-DD[ HH:MM:SS]" (date_parts.h); nothing else.
//  - Numbers → text: number_text.h; VT_BOOL → "-1"/"0", or "True"/"False"
//    with VARIANT_ALPHABOOL.
//  - VT_UNKNOWN ↔ VT_DISPATCH by QueryInterface (E_NOINTERFACE without it).
//  - An object → any other type: its default member (DISPID_VALUE, property
//    get) converted on, unless VARIANT_NOVALUEPROP; a null object is a
//    DISP_E_TYPEMISMATCH.
//  - VT_ERROR and arrays convert to nothing but their own type.
#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <automation/variant.h>
#include <com/guarded.h>

#include "date_parts.h"
#include "number_text.h"
#include "typed_value.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace automation::detail {
namespace {

// A number taken from a source VARIANT.
struct Number {
  enum Kind { kInteger, kReal, kCurrency, kText } kind = kInteger;
  Int128 integer = 0;   // kInteger; kCurrency: the value × 10,000
  double real = 0;      // kReal
  bool single = false;  // kReal from VT_R4
  DecimalText text;
};

HRESULT ReadNumber(const VARIANT& v, Number* n) {
  switch (v.vt) {
    case VT_EMPTY: n->integer = 0; return S_OK;
    case VT_I1: n->integer = static_cast<int8_t>(v.cVal); return S_OK;
    case VT_UI1: n->integer = v.bVal; return S_OK;
    case VT_I2: n->integer = v.iVal; return S_OK;
    case VT_UI2: n->integer = v.uiVal; return S_OK;
    case VT_I4: n->integer = v.lVal; return S_OK;
    case VT_UI4: n->integer = v.ulVal; return S_OK;
    case VT_INT: n->integer = v.intVal; return S_OK;
    case VT_UINT: n->integer = v.uintVal; return S_OK;
    case VT_I8: n->integer = v.llVal; return S_OK;
    case VT_UI8: n->integer = v.ullVal; return S_OK;
    case VT_BOOL: n->integer = v.boolVal; return S_OK;
    case VT_R4:
      n->kind = Number::kReal;
      n->real = v.fltVal;
      n->single = true;
      return S_OK;
    case VT_R8:
      n->kind = Number::kReal;
      n->real = v.dblVal;
      return S_OK;
    case VT_DATE:
      n->kind = Number::kReal;
      n->real = v.date;
      return S_OK;
    case VT_CY:
      n->kind = Number::kCurrency;
      n->integer = v.cyVal.int64;
      return S_OK;
    case VT_BSTR:
      n->kind = Number::kText;
      return ParseDecimalText(BstrView(v.bstrVal), &n->text) ? S_OK : DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Integer value divided by 10,000, rounded half to even.
Int128 CurrencyToInteger(Int128 scaled) {
  Int128 q = scaled / 10000;
  Int128 rem = scaled % 10000;
  if (rem < 0) {
    rem += 10000;
    --q;
  }
  if (rem > 5000 || (rem == 5000 && (q & 1))) ++q;
  return q;
}

// A real rounded half to even, as an integer if it is within ±2^64.
bool RealToInteger(double x, Int128* out) {
  if (std::isnan(x)) return false;
  const double r = RoundHalfEven(x);
  constexpr double kLimit = 18446744073709551616.0;  // 2^64
  if (!(r > -kLimit && r < kLimit)) return false;
  *out = static_cast<Int128>(r);
  return true;
}

// The number × 10^scale rounded to an integer (scale 4 gives currency units).
HRESULT ToInteger(const Number& n, int scale, Int128* out) {
  switch (n.kind) {
    case Number::kInteger: *out = n.integer * (scale ? 10000 : 1); return S_OK;
    case Number::kCurrency: *out = scale ? n.integer : CurrencyToInteger(n.integer); return S_OK;
    case Number::kReal: return RealToInteger(scale ? n.real * 10000.0 : n.real, out) ? S_OK : DISP_E_OVERFLOW;
    case Number::kText: return RoundDecimalText(n.text, scale, out) ? S_OK : DISP_E_OVERFLOW;
  }
  return E_UNEXPECTED;
}

HRESULT ToDouble(const Number& n, double* out) {
  switch (n.kind) {
    case Number::kInteger: *out = static_cast<double>(n.integer); return S_OK;
    case Number::kCurrency: *out = static_cast<double>(n.integer) / 10000.0; return S_OK;
    case Number::kReal: *out = n.real; return S_OK;
    case Number::kText: return DecimalTextToDouble(n.text, out) ? S_OK : DISP_E_OVERFLOW;
  }
  return E_UNEXPECTED;
}

bool IsNonZero(const Number& n) {
  switch (n.kind) {
    case Number::kInteger:
    case Number::kCurrency: return n.integer != 0;
    case Number::kReal: return n.real != 0;
    case Number::kText: return !n.text.digits.empty();
  }
  return false;
}

struct IntegerType {
  VARTYPE vt;
  Int128 min;
  Int128 max;
};

constexpr IntegerType kIntegerTypes[] = {
    {VT_I1, INT8_MIN, INT8_MAX},   {VT_UI1, 0, UINT8_MAX},  {VT_I2, INT16_MIN, INT16_MAX},  {VT_UI2, 0, UINT16_MAX},
    {VT_I4, INT32_MIN, INT32_MAX}, {VT_UI4, 0, UINT32_MAX}, {VT_INT, INT32_MIN, INT32_MAX}, {VT_UINT, 0, UINT32_MAX},
    {VT_I8, INT64_MIN, INT64_MAX}, {VT_UI8, 0, UINT64_MAX}, {VT_CY, INT64_MIN, INT64_MAX},
};

const IntegerType* FindIntegerType(VARTYPE vt) {
  for (const auto& t : kIntegerTypes)
    if (t.vt == vt) return &t;
  return nullptr;
}

// Stores an integer already range-checked for vt.
void StoreInteger(VARTYPE vt, Int128 v, VARIANT* out) {
  switch (vt) {
    case VT_I1: out->cVal = static_cast<char>(static_cast<int8_t>(v)); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(v); break;
    case VT_I2: out->iVal = static_cast<SHORT>(v); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(v); break;
    case VT_I4:
    case VT_INT: out->lVal = static_cast<LONG>(v); break;
    case VT_UI4:
    case VT_UINT: out->ulVal = static_cast<ULONG>(v); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(v); break;
    case VT_UI8: out->ullVal = static_cast<ULONGLONG>(v); break;
    case VT_CY: out->cyVal.int64 = static_cast<int64_t>(v); break;
  }
  out->vt = vt;
}

HRESULT StoreText(std::u16string_view text, VARIANT* out) {
  BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!b) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  out->bstrVal = b;
  return S_OK;
}

HRESULT NumberToText(const Number& n, VARIANT* out) {
  switch (n.kind) {
    case Number::kInteger: return StoreText(FormatInteger(n.integer), out);
    case Number::kCurrency: return StoreText(FormatCurrency(static_cast<int64_t>(n.integer)), out);
    case Number::kReal: return StoreText(FormatReal(n.real, n.single), out);
    case Number::kText: break;
  }
  return E_UNEXPECTED;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
  switch (v.vt) {
    case VT_EMPTY: return StoreText(u"", out);
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) return StoreText(v.boolVal ? u"True" : u"False", out);
      break;
    case VT_DATE: {
      std::u16string text;
      if (!FormatDateText(v.date, &text)) return DISP_E_OVERFLOW;
      return StoreText(text, out);
    }
    default: break;
  }
  Number n;
  HRESULT hr = ReadNumber(v, &n);
  return FAILED(hr) ? hr : NumberToText(n, out);
}

HRESULT ToBool(const VARIANT& v, VARIANT* out) {
  bool value = false;
  if (v.vt != VT_BSTR || !ParseBoolWord(BstrView(v.bstrVal), &value)) {
    Number n;
    HRESULT hr = ReadNumber(v, &n);
    if (FAILED(hr)) return hr;
    value = IsNonZero(n);
  }
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToReal(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  double value = 0;
  if (vt == VT_DATE && v.vt == VT_BSTR) {
    if (!ParseDateText(BstrView(v.bstrVal), &value)) return DISP_E_TYPEMISMATCH;
  } else {
    Number n;
    HRESULT hr = ReadNumber(v, &n);
    if (SUCCEEDED(hr)) hr = ToDouble(n, &value);
    if (FAILED(hr)) return hr;
  }
  switch (vt) {
    case VT_R4:
      if (std::fabs(value) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(value);
      break;
    case VT_DATE:
      if (!(value > -657435.0 && value < 2958466.0)) return DISP_E_OVERFLOW;
      out->date = value;
      break;
    default: out->dblVal = value; break;
  }
  out->vt = vt;
  return S_OK;
}

HRESULT ToIntegerType(const VARIANT& v, const IntegerType& type, VARIANT* out) {
  Number n;
  Int128 value = 0;
  HRESULT hr = ReadNumber(v, &n);
  if (SUCCEEDED(hr)) hr = ToInteger(n, type.vt == VT_CY ? 4 : 0, &value);
  if (FAILED(hr)) return hr;
  if (value < type.min || value > type.max) return DISP_E_OVERFLOW;
  StoreInteger(type.vt, value, out);
  return S_OK;
}

HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  if (v.vt != VT_EMPTY && v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  IUnknown* p = v.vt == VT_EMPTY ? nullptr : v.punkVal;
  IUnknown* converted = nullptr;
  if (p) {
    HRESULT hr =
        p->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid, reinterpret_cast<void**>(&converted));
    if (FAILED(hr)) return hr;
    if (!converted) return E_NOINTERFACE;
  }
  out->vt = vt;
  out->punkVal = converted;
  return S_OK;
}

HRESULT Convert(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out);

// An object's default value, converted on.
HRESULT FromObject(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  if ((flags & VARIANT_NOVALUEPROP) || !v.punkVal) return DISP_E_TYPEMISMATCH;
  IDispatch* disp = nullptr;
  if (FAILED(v.punkVal->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&disp))) || !disp)
    return DISP_E_TYPEMISMATCH;
  VARIANT value;
  VariantInit(&value);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  HRESULT hr = disp->Invoke(DISPID_VALUE, GUID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  disp->Release();
  if (SUCCEEDED(hr)) {
    VARIANT direct;
    VariantInit(&direct);
    hr = VariantCopyInd(&direct, &value);
    // The value's own objects are not asked again, so a cycle cannot recurse.
    if (SUCCEEDED(hr)) hr = Convert(direct, lcid, flags | VARIANT_NOVALUEPROP, vt, out);
    VariantClear(&direct);
  }
  VariantClear(&value);
  return hr;
}

HRESULT Convert(const VARIANT& v, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  if (v.vt == vt) return VariantCopy(out, &v);
  if (v.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    if (v.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (((v.vt | vt) & VT_ARRAY) || v.vt == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToInterface(v, vt, out);
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return FromObject(v, lcid, flags, vt, out);
  if (vt == VT_BSTR) return ToText(v, flags, out);
  if (vt == VT_BOOL) return ToBool(v, out);
  if (vt == VT_R4 || vt == VT_R8 || vt == VT_DATE) return ToReal(v, vt, out);
  if (const IntegerType* type = FindIntegerType(vt)) return ToIntegerType(v, *type, out);
  return DISP_E_BADVARTYPE;
}

}  // namespace
}  // namespace automation::detail

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt) {
  using namespace automation::detail;
  if (!dest || !src) return E_INVALIDARG;
  if (!IsValidVariantType(vt) || (vt & VT_BYREF)) return DISP_E_BADVARTYPE;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantCopyInd(&value, src);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = com::Guarded([&] { return Convert(value, lcid, flags, vt, &result); });
  VariantClear(&value);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  return MoveVariant(dest, &result);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}
