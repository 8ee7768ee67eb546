// Calls an object the way a page script does: members by name only, through
// IDispatch, with arguments in reverse order and the named DISPID_PROPERTYPUT
// argument for property puts.
#pragma once

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <automation/variant.h>
#include <com/ptr.h>

#include <string>
#include <vector>

namespace zn_testing {

// One argument; owns what it holds (a BSTR, an interface reference).
class ScriptValue {
 public:
  ScriptValue() { VariantInit(&v_); }
  ScriptValue(int32_t value);
  ScriptValue(double value);
  ScriptValue(bool value);
  ScriptValue(const char16_t* text);
  ScriptValue(IDispatch* object);
  ScriptValue(const ScriptValue& other);
  ScriptValue& operator=(const ScriptValue& other);
  ~ScriptValue() { VariantClear(&v_); }

  VARIANT* get() { return &v_; }
  const VARIANT& value() const { return v_; }
  VARTYPE vt() const { return v_.vt; }
  int32_t AsInt() const;
  std::u16string AsText() const;
  com::ComPtr<IDispatch> AsObject() const;

 private:
  VARIANT v_;
};

struct ScriptResult {
  HRESULT hr = E_UNEXPECTED;
  ScriptValue value;
};

class ScriptObject {
 public:
  explicit ScriptObject(com::ComPtr<IDispatch> object) : object_(std::move(object)) {}
  ScriptResult Call(const char16_t* name, std::vector<ScriptValue> args = {});
  ScriptResult Get(const char16_t* name, std::vector<ScriptValue> args = {});
  HRESULT Put(const char16_t* name, ScriptValue value);
  // `for (var x in object)`: every item of the object's _NewEnum.
  std::vector<ScriptValue> Enumerate();
  IDispatch* get() const { return object_.Get(); }

 private:
  ScriptResult Invoke(const char16_t* name, WORD flags, std::vector<ScriptValue> args);
  com::ComPtr<IDispatch> object_;
};

}  // namespace zn_testing
