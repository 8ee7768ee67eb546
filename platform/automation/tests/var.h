// Test helper: an owning VARIANT with short constructors and printing.
#pragma once

#include <automation/bstr.h>
#include <automation/variant.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

// Owns one VARIANT for the length of a scope: construction initialises it, copying goes through
// VariantCopy and destruction through VariantClear. The static constructors all pass through
// Typed, which sets the type tag and lets a small function store the value. Tests hand get() to
// the API as source or destination, then compare and print whole Vars with the operators, which
// choose the union member by the tag.
class Var {
 public:
  Var() { VariantInit(&v_); }
  // The default constructor runs first because VariantCopy needs an initialised destination, whose
  // old value it clears.
  Var(const Var& o) : Var() { VariantCopy(&v_, &o.v_); }
  Var& operator=(const Var& o) {
    VariantCopy(&v_, &o.v_);
    return *this;
  }
  ~Var() { VariantClear(&v_); }

  static Var Null() {
    return Typed(VT_NULL, [](VARIANT&) {});
  }
  static Var I1(int8_t x) {
    return Typed(VT_I1, [x](VARIANT& v) { v.cVal = static_cast<char>(x); });
  }
  static Var UI1(uint8_t x) {
    return Typed(VT_UI1, [x](VARIANT& v) { v.bVal = x; });
  }
  static Var I2(int16_t x) {
    return Typed(VT_I2, [x](VARIANT& v) { v.iVal = x; });
  }
  static Var UI2(uint16_t x) {
    return Typed(VT_UI2, [x](VARIANT& v) { v.uiVal = x; });
  }
  static Var I4(int32_t x) {
    return Typed(VT_I4, [x](VARIANT& v) { v.lVal = x; });
  }
  static Var UI4(uint32_t x) {
    return Typed(VT_UI4, [x](VARIANT& v) { v.ulVal = x; });
  }
  static Var Int(int32_t x) {
    return Typed(VT_INT, [x](VARIANT& v) { v.intVal = x; });
  }
  static Var I8(int64_t x) {
    return Typed(VT_I8, [x](VARIANT& v) { v.llVal = x; });
  }
  static Var UI8(uint64_t x) {
    return Typed(VT_UI8, [x](VARIANT& v) { v.ullVal = x; });
  }
  static Var R4(float x) {
    return Typed(VT_R4, [x](VARIANT& v) { v.fltVal = x; });
  }
  static Var R8(double x) {
    return Typed(VT_R8, [x](VARIANT& v) { v.dblVal = x; });
  }
  static Var Date(double x) {
    return Typed(VT_DATE, [x](VARIANT& v) { v.date = x; });
  }
  // Takes the stored integer, which counts ten-thousandths: 12500 stands for 1.25.
  static Var Cy(int64_t scaled) {
    return Typed(VT_CY, [scaled](VARIANT& v) { v.cyVal.int64 = scaled; });
  }
  static Var Bool(bool x) {
    // VARIANT_TRUE is -1, with all bits set, so storing x itself would give 1 and compare unequal
    // to it.
    return Typed(VT_BOOL, [x](VARIANT& v) { v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; });
  }
  static Var Error(SCODE x) {
    return Typed(VT_ERROR, [x](VARIANT& v) { v.scode = x; });
  }
  // The length is passed on, so the view needs no terminator and embedded nulls are kept.
  static Var Str(std::u16string_view s) {
    return Typed(VT_BSTR, [s](VARIANT& v) { v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); });
  }
  // Takes a new reference on p.
  static Var Object(VARTYPE vt, IUnknown* p) {
    // The destructor's VariantClear gives this reference back.
    if (p) p->AddRef();
    return Typed(vt, [p](VARIANT& v) { v.punkVal = p; });
  }
  // A VT_BYREF variant pointing at `target` (VT_BYREF|VT_VARIANT when vt is VT_VARIANT).
  static Var Ref(VARTYPE vt, void* target) {
    return Typed(VT_BYREF | vt, [target](VARIANT& v) { v.byref = target; });
  }

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  const VARIANT& operator*() const { return v_; }
  const VARIANT* operator->() const { return &v_; }
  VARTYPE vt() const { return v_.vt; }
  // Reads bstrVal without looking at the tag, so it is valid only while the variant holds a
  // VT_BSTR.
  std::u16string text() const { return std::u16string(automation::BstrView(v_.bstrVal)); }

  friend bool operator==(const Var& a, const Var& b) {
    if (a.v_.vt != b.v_.vt) return false;
    switch (a.v_.vt) {
      case VT_EMPTY:
      case VT_NULL: return true;
      case VT_BSTR: return a.text() == b.text();
      // Bit for bit: -0.0 differs from 0.0, and a NaN equals itself.
      case VT_R4: return std::bit_cast<uint32_t>(a.v_.fltVal) == std::bit_cast<uint32_t>(b.v_.fltVal);
      // Compares all eight value bytes whatever the type's width. Doubles and dates are thus also
      // compared bit for bit, and objects and arrays by address, not by content.
      default: return a.v_.llVal == b.v_.llVal;
    }
  }
  friend std::ostream& operator<<(std::ostream& os, const Var& v) {
    os << "vt=" << v.v_.vt << " ";
    switch (v.v_.vt) {
      case VT_BSTR: return os << '"' << kernel::Utf16ToUtf8Lossy(v.text()) << '"';
      case VT_R4: return os << v.v_.fltVal;
      case VT_R8:
      case VT_DATE: return os << v.v_.dblVal;
      // cVal is a plain char, which would print as a character and may be unsigned. The casts
      // print the number with its sign.
      case VT_I1: return os << int{static_cast<int8_t>(v.v_.cVal)};
      case VT_UI1: return os << int{v.v_.bVal};
      case VT_I2: return os << v.v_.iVal;
      case VT_UI2: return os << v.v_.uiVal;
      case VT_BOOL: return os << v.v_.boolVal;
      case VT_UI4:
      case VT_UINT: return os << v.v_.ulVal;
      case VT_I4:
      case VT_INT: return os << v.v_.lVal;
      case VT_UI8: return os << v.v_.ullVal;
      default: return os << v.v_.llVal;
    }
  }

 private:
  // The new Var is empty when the tag is set, so nothing has to be freed first. The fill function
  // must write the member that belongs to vt, because the destructor frees by that tag.
  template <class Fill>
  static Var Typed(VARTYPE vt, Fill fill) {
    Var r;
    r.v_.vt = vt;
    fill(r.v_);
    return r;
  }
  VARIANT v_;
};
