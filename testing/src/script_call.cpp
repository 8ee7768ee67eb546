/*
 * Wraps VARIANT values and late-bound calls so that a test can drive an object by member name.
 * Call, Get and Put differ in the flags they give the private Invoke, which looks up the name,
 * lays out the arguments and returns the HRESULT with the value. Enumerate goes by DISPID_NEWENUM
 * instead and needs no name. Failures come back as an HRESULT, a marker value or an empty list.
 */
#include <zn_testing/script_call.h>

#include <automation/enum_variant.h>

#include <algorithm>

namespace zn_testing {

ScriptValue::ScriptValue(int32_t value) : ScriptValue() {
  v_.vt = VT_I4;
  v_.lVal = value;
}
ScriptValue::ScriptValue(double value) : ScriptValue() {
  v_.vt = VT_R8;
  v_.dblVal = value;
}
ScriptValue::ScriptValue(bool value) : ScriptValue() {
  v_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the bool cannot be assigned directly.
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
ScriptValue::ScriptValue(const char16_t* text) : ScriptValue() {
  v_.vt = VT_BSTR;
  v_.bstrVal = SysAllocString(text);
}
ScriptValue::ScriptValue(IDispatch* object) : ScriptValue() {
  v_.vt = VT_DISPATCH;
  v_.pdispVal = object;
  // The destructor's VariantClear releases one reference, so the value takes its own here. A null
  // object stays a VT_DISPATCH holding null.
  if (object) object->AddRef();
}
// VariantCopy clears its target before filling it, so the target must already be initialized.
ScriptValue::ScriptValue(const ScriptValue& other) : ScriptValue() { VariantCopy(&v_, &other.v_); }
ScriptValue& ScriptValue::operator=(const ScriptValue& other) {
  if (this != &other) VariantCopy(&v_, &other.v_);
  return *this;
}

int32_t ScriptValue::AsInt() const {
  VARIANT out;
  VariantInit(&out);
  // INT32_MIN marks a value that does not convert. On success the result is a plain integer that
  // owns nothing, so it needs no VariantClear, unlike the string in AsText.
  if (FAILED(VariantChangeType(&out, &v_, 0, VT_I4))) return INT32_MIN;
  return out.lVal;
}

std::u16string ScriptValue::AsText() const {
  VARIANT out;
  VariantInit(&out);
  if (FAILED(VariantChangeType(&out, &v_, 0, VT_BSTR))) return u"<not text>";
  std::u16string text(automation::BstrView(out.bstrVal));
  VariantClear(&out);
  return text;
}

// Gives null for a value that is neither VT_DISPATCH nor VT_UNKNOWN; the latter is asked for its
// IDispatch.
com::ComPtr<IDispatch> ScriptValue::AsObject() const {
  if (v_.vt == VT_DISPATCH) return com::ComPtr<IDispatch>(v_.pdispVal);
  if (v_.vt == VT_UNKNOWN) return com::QueryTo<IDispatch>(v_.punkVal);
  return nullptr;
}

ScriptResult ScriptObject::Invoke(const char16_t* name, WORD flags, std::vector<ScriptValue> args) {
  ScriptResult result;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  result.hr = object_->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  // When the name lookup fails, the value stays VT_EMPTY and the object is not invoked.
  if (FAILED(result.hr)) return result;
  std::reverse(args.begin(), args.end());
  std::vector<VARIANT> raw;
  // These are shallow copies: args still owns the strings and references, so it must outlive the
  // call and raw must not be cleared.
  for (ScriptValue& a : args) raw.push_back(a.value());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{raw.data(), nullptr, static_cast<UINT>(raw.size()), 0};
  // A put has to label its new value with DISPID_PROPERTYPUT. Named arguments come first in the
  // array, so the label applies to raw[0]. A put also has no result, hence the null result pointer
  // below.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  UINT arg_err = 0;
  result.hr = object_->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                              flags == DISPATCH_PROPERTYPUT ? nullptr : result.value.get(), nullptr, &arg_err);
  return result;
}

ScriptResult ScriptObject::Call(const char16_t* name, std::vector<ScriptValue> args) {
  return Invoke(name, DISPATCH_METHOD, std::move(args));
}

ScriptResult ScriptObject::Get(const char16_t* name, std::vector<ScriptValue> args) {
  // Script engines ask for a property read as method-or-get.
  return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}

HRESULT ScriptObject::Put(const char16_t* name, ScriptValue value) {
  return Invoke(name, DISPATCH_PROPERTYPUT, {std::move(value)}).hr;
}

std::vector<ScriptValue> ScriptObject::Enumerate() {
  std::vector<ScriptValue> items;
  ScriptResult r;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  r.hr = object_->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                         r.value.get(), nullptr, nullptr);
  if (FAILED(r.hr)) return items;
  // Both pointer kinds share the union and IDispatch derives from IUnknown, so punkVal serves for
  // either.
  IUnknown* unk = r.value.vt() == VT_UNKNOWN || r.value.vt() == VT_DISPATCH ? r.value.value().punkVal : nullptr;
  auto e = com::QueryTo<IEnumVARIANT>(unk);
  if (!e) return items;
  for (;;) {
    ScriptValue item;
    ULONG fetched = 0;
    // Next reports the end with S_FALSE, which is a success code, so the test is against S_OK and
    // not FAILED().
    if (e->Next(1, item.get(), &fetched) != S_OK || fetched != 1) break;
    items.push_back(item);
  }
  return items;
}

}  // namespace zn_testing
