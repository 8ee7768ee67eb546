/*
 * Answers with fixed values, so that a test can compare whole replies as text. Most getters are
 * constants; the name, the listener and the child are the state that lasts between calls. Calls go
 * outward in two ways: Notify asks the one stored listener by name and hands back its answer,
 * while Tick fires at the advised sinks and expects none.
 */
#include "test_object.h"

#include <automation/bstr.h>
#include <automation/enum_variant.h>
#include <automation/variant.h>

namespace browser_test {
namespace {

// Item `index` of three: a string, a number and a boolean.
void MakeItem(LONG index, VARIANT* item) {
  VariantInit(item);
  // Callers keep the index within 0 to 2; the default branch would answer true for any other
  // number.
  switch (index) {
    case 0:
      item->vt = VT_BSTR;
      item->bstrVal = SysAllocString(u"東京");
      break;
    case 1:
      item->vt = VT_I4;
      item->lVal = 42;
      break;
    default:
      item->vt = VT_BOOL;
      item->boolVal = VARIANT_TRUE;
      break;
  }
}

class TestItems : public com::Object<automation::DualImpl<IBridgeTestItems>> {
 public:
  HRESULT get_Item(LONG index, VARIANT* item) override {
    if (index < 0 || index >= 3) return E_INVALIDARG;
    MakeItem(index, item);
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    *count = 3;
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** items) override {
    std::vector<VARIANT> all(3);
    for (LONG i = 0; i < 3; ++i) MakeItem(i, &all[static_cast<size_t>(i)]);
    *items = automation::MakeVariantEnumerator(std::move(all)).Detach();
    return *items ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace

HRESULT TestObject::get_Name(BSTR* name) { return automation::CopyTextOut(name_, name); }

HRESULT TestObject::put_Name(BSTR name) {
  name_ = automation::BstrView(name);
  return S_OK;
}

HRESULT TestObject::get_Count(LONG* count) {
  *count = -7;
  return S_OK;
}

HRESULT TestObject::get_Ready(VARIANT_BOOL* ready) {
  *ready = VARIANT_TRUE;
  return S_OK;
}

HRESULT TestObject::get_Ratio(double* ratio) {
  *ratio = 0.25;
  return S_OK;
}

HRESULT TestObject::Add(LONG a, LONG b, LONG* sum) {
  *sum = a + b;
  return S_OK;
}

// The child is made on first use and kept, so later calls give the same object. It has its own
// name and makes its own child only when asked, so creation does not recurse.
HRESULT TestObject::get_Child(IBridgeTestObject** child) {
  if (!child_) child_ = com::Make<TestObject>();
  return child_.CopyTo(child);
}

HRESULT TestObject::get_Items(IBridgeTestItems** items) {
  *items = com::Make<TestItems>().Detach();
  return S_OK;
}

HRESULT TestObject::Fail() { return E_ACCESSDENIED; }

HRESULT TestObject::put_Listener(IDispatch* listener) {
  listener_ = listener;
  return S_OK;
}

// The name is looked up on each call, and a failed lookup is returned before anything is invoked.
// The argument borrows the caller's text, so it is not cleared here.
HRESULT TestObject::Notify(BSTR text, VARIANT* answer) {
  if (!listener_) return E_FAIL;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"OnNote")};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = listener_->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = text;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  return listener_->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, answer, nullptr, nullptr);
}

// COM identity holds only between IUnknown pointers got from QueryInterface. A null object leaves
// its side null and compares as different.
HRESULT TestObject::IsSelf(IDispatch* object, VARIANT_BOOL* same) {
  com::ComPtr<IUnknown> mine, theirs;
  QueryInterface(IID_IUnknown, mine.ReleaseAndGetVoidAddress());
  if (object) object->QueryInterface(IID_IUnknown, theirs.ReleaseAndGetVoidAddress());
  *same = mine.Get() == theirs.Get() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// All sinks get the same copy, freed once Fire returns; a sink that keeps the text needs its own.
void TestObject::Tick(LONG count, const char16_t* text) {
  BSTR copy = SysAllocString(text);
  events_.Fire([&](IDispatch* sink) { IBridgeTestEventsInvoker::OnTick(sink, count, copy); });
  SysFreeString(copy);
}

}  // namespace browser_test
