// VariantInit, VariantClear, VariantCopy and VariantCopyInd.
#include <automation/safearray.h>
#include <automation/variant.h>
#include <com/object.h>
#include <gtest/gtest.h>

#include "var.h"

namespace {

// Checks who owns what after the VARIANT calls, by counting references and comparing addresses.
// Counted is a minimal COM object whose factory methods do nothing useful; the tests need only its
// reference count. Refs adds a reference and returns what Release reports after dropping it, which
// is the count as it was before. Raw VARIANTs serve where a test sets tags or checks clearing by
// hand, and Var where cleanup should be automatic.
class Counted : public com::Object<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
  ULONG Refs() {
    AddRef();
    return Release();
  }
};

TEST(Variant, ClearFreesWhatItOwns) {
  auto obj = com::Make<Counted>();
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_UNKNOWN;
  v.punkVal = obj.Get();
  // VariantClear will release one reference, so v needs one of its own beside the one obj holds.
  obj->AddRef();
  EXPECT_EQ(obj->Refs(), 2u);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(obj->Refs(), 1u);

  // A reference owns nothing.
  IUnknown* p = obj.Get();
  v.vt = VT_BYREF | VT_UNKNOWN;
  v.ppunkVal = &p;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(obj->Refs(), 1u);

  v.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  v.vt = VT_VARIANT;  // only meaningful with VT_BYREF or VT_ARRAY
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, ClearKeepsALockedArray) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
  // A refused clear leaves the tag and the array in place, so the caller can unlock and clear
  // again. Resetting v here would leak the array.
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(Variant, CopyIsIndependent) {
  Var src = Var::Str(u"abc");
  Var dst = Var::I4(5);
  ASSERT_EQ(VariantCopy(dst.get(), src.get()), S_OK);
  EXPECT_NE(dst->bstrVal, src->bstrVal);
  EXPECT_EQ(dst.text(), u"abc");

  auto obj = com::Make<Counted>();
  Var o = Var::Object(VT_UNKNOWN, obj.Get());
  {
    const Var copy = o;  // NOLINT(performance-unnecessary-copy-initialization): the copy is under test
    // One reference each for obj, o and copy. When the inner scope ends, the count falls back to
    // 2.
    EXPECT_EQ(obj->Refs(), 3u);
    EXPECT_EQ(copy, o);
  }
  EXPECT_EQ(obj->Refs(), 2u);

  Var arr;
  arr.get()->vt = VT_ARRAY | VT_BSTR;
  // From here arr owns the array, and its destructor frees the elements with it.
  arr.get()->parray = SafeArrayCreateVector(VT_BSTR, 1, 2);
  LONG index = 2;
  automation::Bstr element(u"two");
  ASSERT_EQ(SafeArrayPutElement(arr.get()->parray, &index, element.Get()), S_OK);
  Var arr_copy = arr;
  EXPECT_NE(arr_copy->parray, arr->parray);
  BSTR two = nullptr;
  ASSERT_EQ(SafeArrayGetElement(arr_copy->parray, &index, &two), S_OK);
  EXPECT_EQ(automation::BstrView(two), u"two");
  // SafeArrayGetElement returned a separate string, which the array's destructor will not free.
  SysFreeString(two);

  // Clearing the destination first would destroy the source here, so a copy onto itself must leave
  // the value alone.
  EXPECT_EQ(VariantCopy(dst.get(), dst.get()), S_OK);
  EXPECT_EQ(dst.text(), u"abc");
  VARIANT bad;
  // Only the tag is set, so the copy has to be refused by type before the uninitialised value is
  // read.
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantCopy(dst.get(), &bad), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyKeepsReferencesAndCopyIndFollowsThem) {
  BSTR text = SysAllocString(u"ref");
  Var ref = Var::Ref(VT_BSTR, &text);
  Var copy;
  ASSERT_EQ(VariantCopy(copy.get(), ref.get()), S_OK);
  EXPECT_EQ(copy.vt(), VT_BYREF | VT_BSTR);
  // Copying a reference copies the address, so both variants point at the same text variable.
  EXPECT_EQ(copy->pbstrVal, &text);

  ASSERT_EQ(VariantCopyInd(copy.get(), ref.get()), S_OK);
  EXPECT_EQ(copy.vt(), VT_BSTR);
  EXPECT_NE(copy->bstrVal, text);
  EXPECT_EQ(copy.text(), u"ref");

  Var inner = Var::R8(2.5);
  Var vref = Var::Ref(VT_VARIANT, inner.get());
  // Source and destination are the same variant, so the target has to be found before the
  // reference is overwritten. Afterwards vref holds its own 2.5.
  ASSERT_EQ(VariantCopyInd(vref.get(), vref.get()), S_OK) << "in place";
  EXPECT_EQ(vref, Var::R8(2.5));

  Var inner_ref = Var::Ref(VT_BSTR, &text);
  Var refref = Var::Ref(VT_VARIANT, inner_ref.get());
  EXPECT_EQ(VariantCopyInd(copy.get(), refref.get()), E_INVALIDARG) << "a reference to a reference";
  // The references never owned this string, so it is freed once, here.
  SysFreeString(text);
}

}  // namespace
