// The position list as a page script sees it: created by its programmatic
// identifier through the registry, reached only by member names.
#include <TarkelPosition/TarkelPosition.h>
#include <com/activation.h>
#include <zn_testing/script_call.h>

#include <gtest/gtest.h>

namespace {

using zn_testing::ScriptObject;
using zn_testing::ScriptValue;

// Resolves the identifier to the class and creates the object through IDispatch. The expectations
// do not stop on failure, so a failed creation comes back as a wrapper around a null pointer,
// which the first test checks for before going on.
ScriptObject CreateByProgId(const char16_t* progid) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_PositionCollection);
  com::ComPtr<IDispatch> disp;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, disp.ReleaseAndGetVoidAddress()),
            S_OK);
  return ScriptObject(disp);
}

TEST(PositionScriptAccess, FillsAndIteratesByNameOnly) {
  // Both the plain and the numbered identifier must lead to the same class; each pass runs the
  // whole sequence on a new list.
  for (const char16_t* progid : {u"Vlr.ZendraNet.App.TarkelPosition", u"Vlr.ZendraNet.App.TarkelPosition.1"}) {
    ScriptObject list = CreateByProgId(progid);
    ASSERT_TRUE(list.get());
    EXPECT_EQ(list.Call(u"Add", {503808000, 128563200, 25000, u"Tokyo", u""}).hr, S_OK);
    // Scripts pass numbers as doubles and texts where numbers are expected.
    EXPECT_EQ(list.Call(u"add", {ScriptValue(491520000.0), u"124416000", 50000, u"Osaka", u"spot.ico"}).hr, S_OK);
    // Add, add and INSERT all resolve, so member names are matched without regard to case.
    // Inserting at 1 moves Tokyo to index 2, where it is fetched below.
    EXPECT_EQ(list.Call(u"INSERT", {1, 1, 2, 3, u"First", u""}).hr, S_OK);

    zn_testing::ScriptResult count = list.Get(u"Count");
    ASSERT_EQ(count.hr, S_OK);
    EXPECT_EQ(count.value.AsInt(), 3);

    zn_testing::ScriptResult second = list.Get(u"Item", {2});
    ASSERT_EQ(second.hr, S_OK);
    ScriptObject tokyo(second.value.AsObject());
    EXPECT_EQ(tokyo.Get(u"Title").value.AsText(), u"Tokyo");
    EXPECT_EQ(tokyo.Get(u"longitude").value.AsInt(), 503808000);
    // The fetched object is the list's own item, not a copy, so the enumeration below sees the new
    // title.
    EXPECT_EQ(tokyo.Put(u"Title", u"Tokyo Station"), S_OK);

    std::vector<std::u16string> titles;
    for (const ScriptValue& item : list.Enumerate()) {
      EXPECT_EQ(item.vt(), VT_DISPATCH);
      titles.push_back(ScriptObject(item.AsObject()).Get(u"Title").value.AsText());
    }
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"First", u"Tokyo Station", u"Osaka"}));
  }
}

TEST(PositionScriptAccess, ReportsScriptErrorsAsTheirCodes) {
  ScriptObject list = CreateByProgId(u"Vlr.ZendraNet.App.TarkelPosition");
  EXPECT_EQ(list.Get(u"Item", {1}).hr, E_FAIL);  // empty list
  EXPECT_EQ(list.Call(u"Remove", {0}).hr, E_INVALIDARG);
  // An unknown name already fails in the name lookup, whereas the calls below find their member
  // and fail on the arguments or the kind of access.
  EXPECT_EQ(list.Call(u"NoSuchMember").hr, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(list.Call(u"Add", {1, 2}).hr, DISP_E_BADPARAMCOUNT);
  // A text that is no number cannot become a LONG, while the numeric text in the first test is
  // accepted.
  EXPECT_EQ(list.Call(u"Add", {u"east", 2, 3, u"t", u""}).hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(list.Put(u"Count", 5), DISP_E_MEMBERNOTFOUND);  // read-only
}

}  // namespace
