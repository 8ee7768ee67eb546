// The table-driven IDispatch, called exactly as a script host calls it:
// arguments last to first in rgvarg, named arguments first, property puts
// with the named argument DISPID_PROPERTYPUT.
#include <automation/dispatch.h>
#include <automation/variant.h>
#include <com/object.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "var.h"

namespace {

using automation::ParamInfo;

// The members between them cover the parameter kinds the tables can describe here: [in], [out],
// [in, out], retval, optional, VARIANT and interface pointer.
struct ITestObject : IDispatch {
  COM_DECLARE_INTERFACE_ID(0x5A1E0001, 0x1234, 0x4321, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
  using base_type = IDispatch;
  virtual HRESULT Fail(BSTR* out) = 0;
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT Split(BSTR text, BSTR* head, LONG* count, VARIANT_BOOL* found) = 0;
  virtual HRESULT Describe(VARIANT value, VARIANT extra, BSTR* out) = 0;
  virtual HRESULT Adopt(ITestObject* other, LONG* other_id) = 0;
  virtual HRESULT get_Item(LONG index, VARIANT* value) = 0;
  virtual HRESULT put_Item(LONG index, VARIANT value) = 0;
  // Only declared here, because the tables it returns refer back to ITestObject and its iid.
  static const automation::InterfaceInfo& dispatch_info();
};

// The tables as the interface compiler writes them, the base table holding
// the first member to check the base chain.
ITestObject* Self(void* self) { return static_cast<ITestObject*>(self); }

constexpr uint8_t kIn = automation::kParamIn;
constexpr uint8_t kOut = automation::kParamOut;
// A retval is also an [out] parameter, but it comes back through Invoke's result and is not
// counted among the caller's arguments.
constexpr uint8_t kRetval = automation::kParamOut | automation::kParamRetval;
constexpr uint8_t kOptional = automation::kParamIn | automation::kParamOptional;

const ParamInfo kFailParams[] = {{"out", VT_BSTR, kRetval, nullptr}};
// A row holds the name, DISPID, invoke kind, parameter count, parameters and a thunk. The thunk
// finds its VARIANT slots in declaration order, not rgvarg order, and passes [in] slots by value
// and [out] slots by address. The count is written by hand and must match the parameter array, as
// must the union member the thunk picks for each type.
const automation::MemberInfo kBaseMembers[] = {
    {"Fail", 9, DISPATCH_METHOD, 1, kFailParams, [](void* s, VARIANT* a) { return Self(s)->Fail(&a[0].bstrVal); }},
};
// The null base pointer ends the chain that kInfo starts.
const automation::InterfaceInfo kBaseInfo{"ITestBase", nullptr, nullptr, kBaseMembers, 1};

const ParamInfo kAddParams[] = {
    {"a", VT_I4, kIn, nullptr}, {"b", VT_I4, kIn, nullptr}, {"sum", VT_I4, kRetval, nullptr}};
const ParamInfo kNameGet[] = {{"name", VT_BSTR, kRetval, nullptr}};
const ParamInfo kNamePut[] = {{"name", VT_BSTR, kIn, nullptr}};
// `count` is both in and out, so its slot must hold the caller's converted value before the call
// and is written back after it.
const ParamInfo kSplitParams[] = {{"text", VT_BSTR, kIn, nullptr},
                                  {"head", VT_BSTR, kOut, nullptr},
                                  {"count", VT_I4, kIn | kOut, nullptr},
                                  {"found", VT_BOOL, kRetval, nullptr}};
const ParamInfo kDescribeParams[] = {
    {"value", VT_VARIANT, kIn, nullptr}, {"extra", VT_VARIANT, kOptional, nullptr}, {"out", VT_BSTR, kRetval, nullptr}};
// The iid names the interface the argument is queried for. The Adopt thunk casts pdispVal straight
// to ITestObject*, which is valid only after that query.
const ParamInfo kAdoptParams[] = {{"other", VT_DISPATCH, kIn, &ITestObject::iid}, {"id", VT_I4, kRetval, nullptr}};
const ParamInfo kItemGet[] = {{"index", VT_I4, kIn, nullptr}, {"value", VT_VARIANT, kRetval, nullptr}};
const ParamInfo kItemPut[] = {{"index", VT_I4, kIn, nullptr}, {"value", VT_VARIANT, kIn, nullptr}};

// Name and Item each have two rows with the same DISPID, told apart by the invoke kind alone, so a
// lookup by DISPID has to compare the flags too.
const automation::MemberInfo kMembers[] = {
    {"Add", 1, DISPATCH_METHOD, 3, kAddParams,
     [](void* s, VARIANT* a) { return Self(s)->Add(a[0].lVal, a[1].lVal, &a[2].lVal); }},
    {"Name", 2, DISPATCH_PROPERTYGET, 1, kNameGet,
     [](void* s, VARIANT* a) { return Self(s)->get_Name(&a[0].bstrVal); }},
    {"Name", 2, DISPATCH_PROPERTYPUT, 1, kNamePut, [](void* s, VARIANT* a) { return Self(s)->put_Name(a[0].bstrVal); }},
    {"Split", 3, DISPATCH_METHOD, 4, kSplitParams,
     [](void* s, VARIANT* a) { return Self(s)->Split(a[0].bstrVal, &a[1].bstrVal, &a[2].lVal, &a[3].boolVal); }},
    {"Describe", 4, DISPATCH_METHOD, 3, kDescribeParams,
     [](void* s, VARIANT* a) { return Self(s)->Describe(a[0], a[1], &a[2].bstrVal); }},
    {"Adopt", 5, DISPATCH_METHOD, 2, kAdoptParams,
     [](void* s, VARIANT* a) { return Self(s)->Adopt(static_cast<ITestObject*>(a[0].pdispVal), &a[1].lVal); }},
    {"Item", DISPID_VALUE, DISPATCH_PROPERTYGET, 2, kItemGet,
     [](void* s, VARIANT* a) { return Self(s)->get_Item(a[0].lVal, &a[1]); }},
    {"Item", DISPID_VALUE, DISPATCH_PROPERTYPUT, 2, kItemPut,
     [](void* s, VARIANT* a) { return Self(s)->put_Item(a[0].lVal, a[1]); }},
};
const automation::InterfaceInfo kInfo{"ITestObject", &ITestObject::iid, &kBaseInfo, kMembers, std::size(kMembers)};
const automation::InterfaceInfo& ITestObject::dispatch_info() { return kInfo; }

// Shows the type a method really received as well as its value: a VT_I4 of 5 gives "3:5". An
// omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND and gives "missing".
std::u16string TypeAndText(const VARIANT& v) {
  if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) return u"missing";
  Var text;
  VariantChangeType(text.get(), &v, 0, VT_BSTR);
  return kernel::Utf8ToUtf16Lossy(std::to_string(v.vt)) + u":" + text.text();
}

class TestObject : public com::Object<automation::DualImpl<ITestObject>> {
 public:
  explicit TestObject(LONG id = 0) : id_(id) {}
  // Allocates its string before failing, which leaves the dispatcher with a retval slot to free
  // even though the call has no result.
  HRESULT Fail(BSTR* out) override {
    *out = SysAllocString(u"never seen");
    return E_FAIL;
  }
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    // Gives the tests an exception that must not cross the COM boundary; Invoke has to turn it
    // into an HRESULT.
    if (a == 13) throw std::runtime_error("unlucky");
    *sum = a + b;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    // Copies the characters, since the BSTR still belongs to the caller once the call returns.
    name_ = automation::BstrView(name);
    return S_OK;
  }
  // For "a,b" the head is "a", count grows by 1 and found is true; without a comma the head is the
  // whole text. Count is added to rather than set, so a lost input value shows up in the result.
  HRESULT Split(BSTR text, BSTR* head, LONG* count, VARIANT_BOOL* found) override {
    const std::u16string_view t = automation::BstrView(text);
    const size_t comma = t.find(u',');
    *head = SysAllocStringLen(t.data(), static_cast<UINT>(comma == t.npos ? t.size() : comma));
    *count += static_cast<LONG>(std::count(t.begin(), t.end(), u','));
    *found = comma == t.npos ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  // Both VARIANTs are borrowed from the dispatcher's slots, so they are read here but not cleared.
  HRESULT Describe(VARIANT value, VARIANT extra, BSTR* out) override {
    const std::u16string s = TypeAndText(value) + u"|" + TypeAndText(extra);
    *out = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return S_OK;
  }
  // The downcast holds because TestObject is the only class here that implements ITestObject. A
  // null pointer gives -1, which no test uses as an id.
  HRESULT Adopt(ITestObject* other, LONG* other_id) override {
    *other_id = other ? static_cast<TestObject*>(other)->id_ : -1;
    return S_OK;
  }
  // Index 0 holds a value; other indexes leave the result untouched.
  HRESULT get_Item(LONG index, VARIANT* value) override {
    // VariantCopy clears its destination first, so the slot must already be a valid VARIANT when
    // this runs.
    return index == 0 ? VariantCopy(value, item_.get()) : S_FALSE;
  }
  HRESULT put_Item(LONG index, VARIANT value) override {
    if (index != 0) return E_INVALIDARG;
    // Makes a deep copy, so item_ does not share a string with the argument.
    return VariantCopy(item_.get(), &value);
  }

 private:
  LONG id_;
  std::u16string name_;
  Var item_;
};

// Something that is not an ITestObject.
class Stranger : public com::Object<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class Dispatch : public testing::Test {
 protected:
  // Invokes with the arguments in script order; `named` names the first
  // arguments of rgvarg (the last ones in script order). The result VARIANT
  // handed to Invoke holds a marker that a failed call must leave in place.
  HRESULT Call(DISPID id, WORD flags, std::vector<Var> args, std::vector<DISPID> named = {}, Var* result = nullptr) {
    std::vector<VARIANT> rg;
    // Copies only the VARIANT structs, in reverse. The Vars in `args` keep ownership of strings
    // and objects and outlive the Invoke, so rg must not be cleared.
    for (auto it = args.rbegin(); it != args.rend(); ++it) rg.push_back(*it->get());
    DISPPARAMS dp{rg.data(), named.data(), static_cast<UINT>(rg.size()), static_cast<UINT>(named.size())};
    // A value that is no valid index, so a test that expects 0 or 1 cannot pass on a leftover from
    // an earlier call.
    arg_err = 12345;
    constexpr LONG kMarker = 0x5EED;
    VARIANT out;
    VariantInit(&out);
    // The marker is an integer because it owns nothing, so Invoke can overwrite it without a leak.
    out.vt = VT_I4;
    out.lVal = kMarker;
    const HRESULT hr = disp->Invoke(id, GUID_NULL, 0, flags, &dp, result ? &out : nullptr, nullptr, &arg_err);
    // S_FALSE is not a failure, so it takes the second branch and its result is copied out.
    if (result && FAILED(hr)) {
      EXPECT_TRUE(out.vt == VT_I4 && out.lVal == kMarker) << "a failed call leaves the result alone";
    } else if (result) {
      VariantCopy(result->get(), &out);
      // Invoke hands ownership of the result to the caller, and VariantCopy made a separate copy,
      // so the original is freed here.
      VariantClear(&out);
    }
    return hr;
  }
  // A property put in script order, the value last (it becomes rgvarg[0]).
  HRESULT Put(DISPID id, std::vector<Var> args) {
    // The single named id pairs with rgvarg[0], which is the last script argument, the new value.
    return Call(id, DISPATCH_PROPERTYPUT, std::move(args), {DISPID_PROPERTYPUT});
  }

  com::ComPtr<TestObject> object = com::Make<TestObject>(7);
  // Must stay below `object`, as members are initialised in declaration order.
  com::ComPtr<IDispatch> disp = object.As<IDispatch>();
  UINT arg_err = 0;
};

TEST_F(Dispatch, NamesIgnoreCaseAndIncludeParameters) {
  // The first name selects the member and the rest are its parameters, whose ids are their
  // positions in the declaration: a is 0, b is 1.
  const OLECHAR* names[] = {u"aDD", u"B", u"a"};
  DISPID ids[3];
  ASSERT_EQ(disp->GetIDsOfNames(GUID_NULL, const_cast<LPOLESTR*>(names), 3, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);

  const OLECHAR* base[] = {u"FAIL"};
  ASSERT_EQ(disp->GetIDsOfNames(GUID_NULL, const_cast<LPOLESTR*>(base), 1, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 9) << "members of the base table are found";

  const OLECHAR* unknown[] = {u"Nothing", u"a"};
  // With no member found there is nothing to look the parameter up in, so even "a" comes back
  // unknown.
  EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, const_cast<LPOLESTR*>(unknown), 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  const OLECHAR* bad_param[] = {u"item", u"zz", u"VALUE"};
  // One bad parameter name fails the call, but the names around it are still resolved.
  EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, const_cast<LPOLESTR*>(bad_param), 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_VALUE);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], 1) << "a parameter of the property's put";

  // A name must match over its whole length, not just as the start of "Add".
  const OLECHAR* prefix[] = {u"Ad"};
  EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, const_cast<LPOLESTR*>(prefix), 1, 0, ids), DISP_E_UNKNOWNNAME);
}

TEST_F(Dispatch, MethodsCoerceArgumentsAndReturnTheRetval) {
  Var result;
  ASSERT_EQ(Call(1, DISPATCH_METHOD, {Var::Str(u" 30 "), Var::R8(11.5)}, {}, &result), S_OK);
  EXPECT_EQ(result, Var::I4(42)) << "11.5 rounds to 12";

  // Named arguments: b by name after a by position.
  ASSERT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(100), Var::I4(1)}, {1}, &result), S_OK);
  EXPECT_EQ(result, Var::I4(101));

  int32_t by_ref = 5;
  ASSERT_EQ(Call(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Var::Ref(VT_I4, &by_ref), Var::Bool(true)}, {}, &result),
            S_OK);
  // VARIANT_TRUE converts to -1, so 5 + -1 is 4. The combined flags also have to match a row that
  // is a plain method.
  EXPECT_EQ(result, Var::I4(4));

  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1), Var::I4(2)}), S_OK) << "no result wanted";
}

TEST_F(Dispatch, ArgumentErrorsNameTheArgument) {
  Var result;
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::Str(u"x"), Var::I4(1)}, {}, &result), DISP_E_TYPEMISMATCH);
  // Reversed, rgvarg is {1, "x"}, so the bad argument has index 1.
  EXPECT_EQ(arg_err, 1u) << "the first argument is the last in rgvarg";
  // 1e10 does not fit a LONG, and the overflow is reported as a type mismatch.
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1), Var::R8(1e10)}, {}, &result), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 0u);

  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1), Var::I4(2), Var::I4(3)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1), Var::I4(2)}, {2}), DISP_E_PARAMNOTFOUND) << "the retval by name";
  EXPECT_EQ(arg_err, 0u);
  // The named argument takes a, and the positional one then lands on a as well.
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1), Var::I4(2)}, {0}), DISP_E_PARAMNOTFOUND) << "named twice";
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(1), Var::I4(2)}, {7}), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(Call(99, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  // DISPID 1 exists, but only as a method, so a property put finds no row.
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, {Var::I4(1), Var::I4(2)}, {DISPID_PROPERTYPUT}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(disp->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(Dispatch, PropertiesGetAndPut) {
  // The integer is converted to the declared BSTR before put_Name sees it.
  ASSERT_EQ(Put(2, {Var::I4(123)}), S_OK);
  Var result;
  ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, {}, {}, &result), S_OK);
  EXPECT_EQ(result.text(), u"123");
  ASSERT_EQ(Call(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {}, &result), S_OK) << "as scripts ask";
  EXPECT_EQ(result.text(), u"123");
  // DISPATCH_METHOD alone does not reach a property; the get flag must be present.
  EXPECT_EQ(Call(2, DISPATCH_METHOD, {}, {}, &result), DISP_E_MEMBERNOTFOUND);

  EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Var::Str(u"v")}), DISP_E_PARAMNOTOPTIONAL) << "no DISPID_PROPERTYPUT";
  // Naming the value by its parameter position does not replace DISPID_PROPERTYPUT.
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Var::Str(u"v")}, {0}), DISP_E_PARAMNOTOPTIONAL);
  // A put accepts no named argument besides the value itself.
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Var::Str(u"v"), Var::Str(u"w")}, {DISPID_PROPERTYPUT, 0}),
            DISP_E_NONAMEDARGS);

  // A parameterised default property: Item(0) = "seven"; value property get.
  ASSERT_EQ(Put(DISPID_VALUE, {Var::I4(0), Var::Str(u"seven")}), S_OK);
  ASSERT_EQ(Call(DISPID_VALUE, DISPATCH_PROPERTYGET, {Var::Str(u"0")}, {}, &result), S_OK);
  EXPECT_EQ(result.text(), u"seven");
  EXPECT_EQ(Put(DISPID_VALUE, {Var::I4(1), Var::Str(u"x")}), E_INVALIDARG) << "the method's error as it is";
  // The lone argument is taken as the value, which leaves the index unfilled.
  EXPECT_EQ(Put(DISPID_VALUE, {Var::Str(u"seven")}), DISP_E_BADPARAMCOUNT);
}

TEST_F(Dispatch, RetvalSlotsStartEmpty) {
  // The result arrives holding a marker; get_Item(1) returns S_FALSE without
  // writing its VARIANT.
  Var result;
  ASSERT_EQ(Call(DISPID_VALUE, DISPATCH_PROPERTYGET, {Var::I4(1)}, {}, &result), S_FALSE);
  // VT_EMPTY rather than the marker shows that the untouched slot was moved into the result.
  EXPECT_EQ(result.vt(), VT_EMPTY);
  // A member without a retval gives VT_EMPTY too.
  ASSERT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Var::Str(u"m")}, {DISPID_PROPERTYPUT}, &result), S_OK);
  EXPECT_EQ(result.vt(), VT_EMPTY);
}

TEST_F(Dispatch, OutParametersAreWrittenThroughReferences) {
  Var head = Var::Str(u"old text");  // freed when replaced
  int32_t count = 10;
  Var result;
  ASSERT_EQ(
      Call(3, DISPATCH_METHOD,
           {Var::Str(u"Chiyoda,Minato,Chuo"), Var::Ref(VT_VARIANT, head.get()), Var::Ref(VT_I4, &count)}, {}, &result),
      S_OK);
  EXPECT_EQ(head, Var::Str(u"Chiyoda"));
  // The text has two commas, added to the starting 10.
  EXPECT_EQ(count, 12);
  EXPECT_EQ(result, Var::Bool(true));

  // A typed reference for the [out] BSTR, a VARIANT reference for [in, out].
  BSTR typed = nullptr;
  // The text "1" is converted to a LONG on the way in, and the one comma in "a,b" makes it 2.
  Var counted = Var::Str(u"1");
  ASSERT_EQ(Call(3, DISPATCH_METHOD, {Var::Str(u"a,b"), Var::Ref(VT_BSTR, &typed), Var::Ref(VT_VARIANT, counted.get())},
                 {}, &result),
            S_OK);
  EXPECT_EQ(automation::BstrView(typed), u"a");
  EXPECT_EQ(counted, Var::I4(2)) << "written back as the declared type";
  // The string written through a typed reference belongs to the caller, so the test frees it.
  SysFreeString(typed);

  EXPECT_EQ(Call(3, DISPATCH_METHOD, {Var::Str(u"a"), Var::Str(u"by value"), Var::Ref(VT_I4, &count)}),
            DISP_E_TYPEMISMATCH);
  // An [out] argument has to be a reference. In rgvarg the order is count, "by value", "a", which
  // gives index 1.
  EXPECT_EQ(arg_err, 1u);
  double wrong = 0;
  // A typed reference must match the declared type: a double is not converted for a LONG that is
  // written back. The valid `head` reference beside it must stay untouched.
  EXPECT_EQ(Call(3, DISPATCH_METHOD, {Var::Str(u"a"), Var::Ref(VT_VARIANT, head.get()), Var::Ref(VT_R8, &wrong)}),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 0u);
  EXPECT_EQ(head, Var::Str(u"Chiyoda")) << "nothing is written back when the call does not happen";
}

TEST_F(Dispatch, OptionalVariantsAndReferencesToVariants) {
  Var result;
  ASSERT_EQ(Call(4, DISPATCH_METHOD, {Var::I4(5)}, {}, &result), S_OK);
  EXPECT_EQ(result.text(), u"3:5|missing");
  Var inner = Var::Str(u"s");
  // Passing DISP_E_PARAMNOTFOUND explicitly counts as leaving the argument out. Describe sees type
  // 8, the string inside, and not a reference to a VARIANT.
  ASSERT_EQ(
      Call(4, DISPATCH_METHOD, {Var::Ref(VT_VARIANT, inner.get()), Var::Error(DISP_E_PARAMNOTFOUND)}, {}, &result),
      S_OK);
  EXPECT_EQ(result.text(), u"8:s|missing") << "[in] references are followed";
  // The optional one by name only.
  ASSERT_EQ(Call(4, DISPATCH_METHOD, {Var::Bool(true), Var::I2(2)}, {1}, &result), S_OK);
  // Parameters declared as VARIANT keep the caller's type: VT_BOOL is 11 and its true reads as -1,
  // while the short stays type 2.
  EXPECT_EQ(result.text(), u"11:-1|2:2");
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {}, {}, &result), DISP_E_BADPARAMCOUNT);
}

TEST_F(Dispatch, InterfaceArgumentsAreQueried) {
  auto other = com::Make<TestObject>(55);
  Var result;
  // The argument is passed as a plain IUnknown, so only a query for ITestObject's iid can give
  // Adopt a usable pointer.
  ASSERT_EQ(Call(5, DISPATCH_METHOD, {Var::Object(VT_UNKNOWN, other->GetUnknown())}, {}, &result), S_OK);
  EXPECT_EQ(result, Var::I4(55));
  // VT_NULL and a null object pointer both reach Adopt as a null pointer instead of being refused.
  ASSERT_EQ(Call(5, DISPATCH_METHOD, {Var::Null()}, {}, &result), S_OK);
  EXPECT_EQ(result, Var::I4(-1));
  ASSERT_EQ(Call(5, DISPATCH_METHOD, {Var::Object(VT_DISPATCH, nullptr)}, {}, &result), S_OK);
  EXPECT_EQ(result, Var::I4(-1));

  auto stranger = com::Make<Stranger>();
  // The failed query is reported as a type mismatch on the argument, and Adopt, whose downcast
  // would be invalid for a Stranger, does not run.
  EXPECT_EQ(Call(5, DISPATCH_METHOD, {Var::Object(VT_UNKNOWN, stranger.Get())}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 0u);
  EXPECT_EQ(Call(5, DISPATCH_METHOD, {Var::I4(1)}), DISP_E_TYPEMISMATCH);
}

TEST_F(Dispatch, FailuresFreeOutValuesAndExceptionsStayInside) {
  Var result;
  // Call also checks that the marker survives, so the string Fail allocated must not reach the
  // result. Only a leak checker would show whether it was freed.
  EXPECT_EQ(Call(9, DISPATCH_METHOD, {}, {}, &result), E_FAIL);
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {Var::I4(13), Var::I4(0)}, {}, &result), E_UNEXPECTED);
}

TEST_F(Dispatch, GetWithoutResultFreesTheValue) {
  ASSERT_EQ(Put(2, {Var::Str(u"a fairly long name that must be freed")}), S_OK);
  // get_Name still allocates its string, and with a null result pointer there is no caller to take
  // it over, so the dispatcher has to release it.
  EXPECT_EQ(Call(2, DISPATCH_PROPERTYGET, {}), S_OK);
}

}  // namespace
