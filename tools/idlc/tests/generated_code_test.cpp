// Compiles the interface compiler's output for idlc_sample/sample.idl and
// checks it against the runtime: identifiers, vtable slots, dispatch tables,
// calls through IDispatch, and the event invoker.
#include <idlc_sample/sample.h>

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/object.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Checks run at three levels: type identities and layout, partly at compile time, then the
// generated dispatch tables field by field, then live calls. SampleList and Counter implement the
// generated interfaces and record what reaches them, so a call made through Call can be traced
// from dispatch identifier to method. RecordingSink stands at the other end for events and keeps
// what the invoker sends. Expected identifiers come from SampleGuid, which puts its number in the
// second field and, cut to eight bits, in the last byte. Tests build their own objects and share
// no state.
constexpr GUID SampleGuid(uint16_t n) {
  return GUID{0x5A3C2B10, n, 0x4F00, {0x80, 0x00, 0x00, 0xAA, 0x00, 0xBB, 0x00, static_cast<uint8_t>(n)}};
}

TEST(GeneratedCode, IdentifiersAndBases) {
  EXPECT_EQ(ICounter::iid, SampleGuid(2));
  EXPECT_EQ(IID_ISampleItem, SampleGuid(3));
  EXPECT_EQ(ISampleList::iid, SampleGuid(4));
  EXPECT_EQ(LIBID_SAMPLELib, SampleGuid(5));
  EXPECT_EQ(DIID__ISampleEvents, SampleGuid(6));
  EXPECT_EQ(CLSID_SampleObject, SampleGuid(7));
  static_assert(std::is_same_v<ISampleList::base_type, ISampleItem>);
  static_assert(std::is_same_v<ISampleItem::base_type, IDispatch>);
  static_assert(std::is_same_v<ICounter::base_type, IUnknown>);
  static_assert(std::is_same_v<_ISampleEvents::base_type, IDispatch>);
  // InterfaceChainHas has to be usable in a constant expression here, and must look past
  // ISampleItem, the direct base, to find IDispatch.
  static_assert(InterfaceChainHas<ISampleList>(IID_IDispatch));
  static_assert(ToneLight == 1 && ToneDark == 2 && ToneMask == 0x10 && sizeof(Tone) == 4);
  static_assert(sizeof(SampleRecord) == 40);
}

// The vtable slot of a virtual member function, read from the Itanium C++ ABI
// representation of a pointer to it (1 + the byte offset in the vtable).
template <class F>
ptrdiff_t SlotOf(F member) {
  // The ABI stores a pointer to member as two words, the slot word and a this adjustment. A
  // different size would make the copy below read the wrong bytes, so compilation stops instead.
  static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof(words));
  // With 8-byte pointers, the fourth virtual function holds 1 + 24 = 25, and (25 - 1) / 8 gives
  // slot 3.
  return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

TEST(GeneratedCode, SlotsFollowDeclarationOrderAfterTheBase) {
  // Slots 0 to 2 belong to IUnknown, so the first method ICounter declares itself lands in slot 3.
  EXPECT_EQ(SlotOf(&ICounter::AddRef), 1);
  EXPECT_EQ(SlotOf(&ICounter::Add), 3);
  EXPECT_EQ(SlotOf(&ICounter::Read), 6);
  // IDispatch adds four methods after the three of IUnknown, and Invoke is the last of them. This
  // fixes 7 as the first slot for a dual interface's own methods.
  EXPECT_EQ(SlotOf(&ISampleItem::Invoke), 6);
  // ISampleItem's methods fill slots 7 to 12, and ISampleList's continue at 13 without a gap.
  // Inserting a method in the middle shifts each later slot and breaks callers already built
  // against the old layout.
  const std::vector<std::pair<ptrdiff_t, ptrdiff_t>> list_slots = {
      {SlotOf(&ISampleList::get_Name), 7}, {SlotOf(&ISampleList::put_Name), 8},   {SlotOf(&ISampleList::get_Tone), 9},
      {SlotOf(&ISampleList::Scale), 10},   {SlotOf(&ISampleList::Attach), 11},    {SlotOf(&ISampleList::get_Value), 12},
      {SlotOf(&ISampleList::Item), 13},    {SlotOf(&ISampleList::get_Count), 14},
  };
  for (const auto& [actual, expected] : list_slots) EXPECT_EQ(actual, expected);
}

struct ExpectedMember {
  const char* name;
  DISPID dispid;
  WORD invkind;
  std::vector<std::pair<VARTYPE, uint8_t>> params;
};

// Entries are compared by position, so the expected list must follow table order. Both counts are
// asserted before their loops because a shorter table would otherwise be read past its end.
void ExpectTable(const automation::InterfaceInfo& info, const std::vector<ExpectedMember>& expected) {
  ASSERT_EQ(info.member_count, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const automation::MemberInfo& m = info.members[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(m.name, expected[i].name);
    EXPECT_EQ(m.dispid, expected[i].dispid);
    EXPECT_EQ(m.invkind, expected[i].invkind);
    EXPECT_NE(m.call, nullptr);
    ASSERT_EQ(m.param_count, expected[i].params.size());
    for (size_t k = 0; k < expected[i].params.size(); ++k) {
      EXPECT_EQ(m.params[k].vt, expected[i].params[k].first) << k;
      EXPECT_EQ(m.params[k].flags, expected[i].params[k].second) << k;
    }
  }
}

TEST(GeneratedCode, DispatchTables) {
  using namespace automation;
  constexpr uint8_t kRet = kParamOut | kParamRetval;
  const InterfaceInfo& item = ISampleItem::dispatch_info();
  EXPECT_STREQ(item.name, "ISampleItem");
  EXPECT_EQ(item.iid, &ISampleItem::iid);
  // The base link is null although the C++ base is IDispatch: the chain of tables ends at the
  // first interface that has dispatch members of its own.
  EXPECT_EQ(item.base, nullptr);
  // Name takes two entries with one identifier, told apart by invkind. In the 0x6002....
  // identifiers the low digits equal the entry's index: Scale is entry 3 and has 0x60020003. An
  // enum travels as VT_I4, and the return value is listed as the last parameter.
  ExpectTable(item, {
                        {"Name", 1, DISPATCH_PROPERTYGET, {{VT_BSTR, kRet}}},
                        {"Name", 1, DISPATCH_PROPERTYPUT, {{VT_BSTR, kParamIn}}},
                        {"Tone", 0x60020002, DISPATCH_PROPERTYGET, {{VT_I4, kRet}}},
                        {"Scale",
                         0x60020003,
                         DISPATCH_METHOD,
                         {{VT_R8, kParamIn}, {VT_VARIANT, kParamIn | kParamOptional}, {VT_I4, kRet}}},
                        {"Attach", 0x60020004, DISPATCH_METHOD, {{VT_UNKNOWN, kParamIn}}},
                        {"Value", 0, DISPATCH_PROPERTYGET, {{VT_I4, kRet}}},
                    });
  // VT_UNKNOWN alone does not say which interface Attach expects; the parameter's iid carries
  // that.
  EXPECT_EQ(item.members[4].params[0].iid, &ICounter::iid);

  const InterfaceInfo& list = ISampleList::dispatch_info();
  // Inherited members are not repeated in the derived table, which holds two entries and leads to
  // the rest through base.
  EXPECT_EQ(list.base, &item);
  ExpectTable(list, {
                        {"Item", 0x60030000, DISPATCH_METHOD, {{VT_I4, kParamIn}, {VT_DISPATCH, kRet}}},
                        {"Count", 0x60030001, DISPATCH_PROPERTYGET, {{VT_I4, kRet}}},
                    });
  EXPECT_EQ(list.members[0].params[1].iid, &ISampleItem::iid);

  const InterfaceInfo& events = _ISampleEvents::dispatch_info();
  ExpectTable(events, {
                          {"OnChanged", 1, DISPATCH_METHOD, {{VT_I4, kParamIn}, {VT_BSTR, kParamIn}}},
                          {"OnQuery", 2, DISPATCH_METHOD, {{VT_DISPATCH, kParamIn}, {VT_BOOL, kParamIn | kParamOut}}},
                      });
  // An event entry has a callable function, but it reports the member as not found, even with null
  // arguments.
  EXPECT_EQ(events.members[0].call(nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

// Records which method ran and with what, so that calls through the dispatch
// table can be matched to the vtable methods they must reach.
class Counter : public com::Object<ICounter> {
 public:
  HRESULT Add(LONG n) override {
    total += n;
    return S_OK;
  }
  HRESULT Get(LONG* value) override {
    *value = total;
    return S_OK;
  }
  HRESULT Fill(SampleRecord*) override { return E_NOTIMPL; }
  HRESULT Read(BYTE**, ULONG*) override { return E_NOTIMPL; }
  LONG total = 0;
};

class SampleList : public com::Object<automation::DualImpl<ISampleList>> {
 public:
  // The new string passes to the caller, who must free it; name_ stays untouched.
  HRESULT get_Name(BSTR* pVal) override { return Record("get_Name", SysAllocString(name_.c_str()), pVal); }
  HRESULT put_Name(BSTR newVal) override {
    calls.push_back("put_Name");
    // The characters are copied into name_, so the caller may free its BSTR once the call returns.
    name_ = automation::BstrView(newVal);
    return S_OK;
  }
  HRESULT get_Tone(Tone* pVal) override {
    calls.push_back("get_Tone");
    *pVal = ToneDark;
    return S_OK;
  }
  HRESULT Scale(double factor, VARIANT extra, LONG* result) override {
    calls.push_back("Scale");
    extra_vt = extra.vt;
    *result = static_cast<LONG>(factor * 10);
    return S_OK;
  }
  HRESULT Attach(ICounter* counter) override {
    calls.push_back("Attach");
    // The call is recorded even when the pointer is null. The result of Add is passed on, and the
    // 5 it adds shows up in Counter::total.
    return counter ? counter->Add(5) : E_POINTER;
  }
  HRESULT get_Value(LONG* pVal) override { return Record("get_Value", 42, pVal); }
  HRESULT Item(LONG index, ISampleItem** item) override {
    calls.push_back("Item");
    // The list acts as if it held one item at index 1, in line with the count of 1 from get_Count.
    if (index != 1) return E_INVALIDARG;
    *item = this;
    // The returned pointer carries its own reference, which the caller gives up with Release or
    // VariantClear. Without this the object would be released once too often.
    AddRef();
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override { return Record("get_Count", 1, count); }

  std::vector<std::string> calls;
  VARTYPE extra_vt = 0;

 private:
  // T is deduced from both value and out, so the two types must match exactly.
  template <class T>
  HRESULT Record(const char* what, T value, T* out) {
    calls.push_back(what);
    *out = value;
    return S_OK;
  }
  std::u16string name_;
};

// Arguments go in last first, as DISPPARAMS requires. The vector holds plain copies of the
// VARIANTs, so the caller still owns and clears its strings and references.
HRESULT Call(IDispatch* disp, DISPID id, WORD flags, std::vector<VARIANT> reversed_args, VARIANT* result) {
  DISPPARAMS params{reversed_args.data(), nullptr, static_cast<UINT>(reversed_args.size()), 0};
  DISPID named = DISPID_PROPERTYPUT;
  // A property put must name its new value with DISPID_PROPERTYPUT. The name is a local variable,
  // which is enough because it is needed only until Invoke returns.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  return disp->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

TEST(GeneratedCode, CallsThroughIDispatchReachTheDeclaredMethods) {
  com::ComPtr<SampleList> list = com::Make<SampleList>();
  IDispatch* disp = static_cast<ISampleList*>(list.Get());

  // The capitals differ from the declared "Count" on purpose: name lookup has to ignore case.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"COUNT")};
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 0x60030001);

  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Call(disp, id, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 1);

  VARIANT text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"Kyoto");
  // Identifier 1 belongs to ISampleItem's table, so this call on a list has to reach a member of
  // the base interface.
  ASSERT_EQ(Call(disp, 1, DISPATCH_PROPERTYPUT, {text}, nullptr), S_OK);
  VariantClear(&text);
  ASSERT_EQ(Call(disp, 1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(automation::BstrView(result.bstrVal), u"Kyoto");
  // A string or interface result must be cleared before the variable is reused, or it leaks. The
  // VT_I4 results own nothing and can simply be overwritten.
  VariantClear(&result);

  ASSERT_EQ(Call(disp, 0x60020002, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, ToneDark);

  VARIANT factor;
  factor.vt = VT_R8;
  factor.dblVal = 2.5;
  // One argument is passed for two input parameters, which is accepted because the second is
  // optional. The result is 2.5 * 10 = 25.
  ASSERT_EQ(Call(disp, 0x60020003, DISPATCH_METHOD, {factor}, &result), S_OK);
  EXPECT_EQ(result.lVal, 25);
  EXPECT_EQ(list->extra_vt, VT_ERROR);  // the omitted optional VARIANT

  com::ComPtr<Counter> counter = com::Make<Counter>();
  VARIANT unk;
  unk.vt = VT_UNKNOWN;
  // The pointer is lent without AddRef, so unk must not be cleared; the ComPtr keeps the
  // reference.
  unk.punkVal = counter.Get();
  ASSERT_EQ(Call(disp, 0x60020004, DISPATCH_METHOD, {unk}, nullptr), S_OK);
  EXPECT_EQ(counter->total, 5);

  VARIANT index;
  index.vt = VT_I4;
  index.lVal = 1;
  ASSERT_EQ(Call(disp, 0x60030000, DISPATCH_METHOD, {index}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  VariantClear(&result);

  ASSERT_EQ(Call(disp, DISPID_VALUE, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 42);

  EXPECT_EQ(list->calls, (std::vector<std::string>{"get_Count", "put_Name", "get_Name", "get_Tone", "Scale", "Attach",
                                                   "Item", "get_Value"}));
}

// A sink that keeps what Invoke received and answers the by-reference flag.
class RecordingSink : public com::Object<IDispatch> {
 public:
  // Lookup methods fail so that the invoker can succeed only by calling Invoke with identifiers it
  // already knows.
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    dispid = id;
    EXPECT_EQ(riid, GUID_NULL);
    EXPECT_EQ(lcid, LOCALE_USER_DEFAULT);
    EXPECT_EQ(flags, DISPATCH_METHOD);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(params->cNamedArgs, 0u);
    // These are shallow copies: strings and pointers inside still belong to the sender, so tests
    // must look at them before freeing the originals.
    args.assign(params->rgvarg, params->rgvarg + params->cArgs);
    // A by-reference flag holds an address, so writing through the copy still reaches the sender's
    // variable.
    for (VARIANT& v : args)
      if (v.vt == (VT_BOOL | VT_BYREF)) *v.pboolVal = VARIANT_TRUE;
    return S_OK;
  }
  DISPID dispid = 0;
  std::vector<VARIANT> args;
};

TEST(GeneratedCode, EventInvokerPacksArgumentsInReverseOrder) {
  com::ComPtr<RecordingSink> sink = com::Make<RecordingSink>();
  BSTR name = SysAllocString(u"Nara");
  ASSERT_EQ(_ISampleEventsInvoker::OnChanged(sink.Get(), 7, name), S_OK);
  EXPECT_EQ(sink->dispid, 1);
  ASSERT_EQ(sink->args.size(), 2u);
  // The first argument, 7, ends up at the highest index, and the last one, name, at index 0.
  EXPECT_EQ(sink->args[1].vt, VT_I4);
  EXPECT_EQ(sink->args[1].lVal, 7);
  EXPECT_EQ(sink->args[0].vt, VT_BSTR);
  EXPECT_EQ(sink->args[0].bstrVal, name);  // lent, not copied
  SysFreeString(name);

  // Starting from false, the flag can become true only through the sink's answer.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  ASSERT_EQ(_ISampleEventsInvoker::OnQuery(sink.Get(), sink.Get(), &cancel), S_OK);
  EXPECT_EQ(sink->dispid, 2);
  EXPECT_EQ(sink->args[1].vt, VT_DISPATCH);
  EXPECT_EQ(sink->args[1].pdispVal, static_cast<IDispatch*>(sink.Get()));
  EXPECT_EQ(cancel, VARIANT_TRUE);

  // A null sink is reported as an error rather than skipped as a success.
  EXPECT_EQ(_ISampleEventsInvoker::OnChanged(nullptr, 1, nullptr), E_POINTER);
}

}  // namespace
