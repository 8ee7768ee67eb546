#include <automation/bstr.h>
#include <ole/font.h>
#include <zn_testing/script_call.h>

#include <gtest/gtest.h>

namespace {

com::ComPtr<IFont> MakeGothic() {
  FONTDESC desc{sizeof(FONTDESC), const_cast<LPOLESTR>(u"ＭＳ ゴシック"), CY{.int64 = 90000}, 200, 128, FALSE, FALSE, FALSE};
  com::ComPtr<IFont> font;
  EXPECT_EQ(OleCreateFontIndirect(&desc, IFont::iid, reinterpret_cast<void**>(&font)), S_OK);
  return font;
}

TEST(FontObject, KeepsTheDescriptionAndItsHeightAt96Dpi) {
  auto font = MakeGothic();
  BSTR name = nullptr;
  CY size{};
  SHORT weight = 0, charset = 0;
  BOOL bold = TRUE;
  font->get_Name(&name);
  font->get_Size(&size);
  font->get_Weight(&weight);
  font->get_Charset(&charset);
  font->get_Bold(&bold);
  EXPECT_EQ(automation::BstrView(name), u"ＭＳ ゴシック");
  SysFreeString(name);
  EXPECT_EQ(size.int64, 90000);
  EXPECT_EQ(weight, 200);
  EXPECT_EQ(charset, 128);
  EXPECT_FALSE(bold);
  EXPECT_EQ(FontHeightAt96Dpi(size), -12);
  EXPECT_EQ(FontHeightAt96Dpi(CY{.int64 = 100000}), -13);  // 13.33 px
  EXPECT_EQ(FontHeightAt96Dpi(CY{.int64 = 112500}), -15);  // 15 px

  FONTDESC wrong{};
  void* out = nullptr;
  EXPECT_EQ(OleCreateFontIndirect(&wrong, IFont::iid, &out), E_INVALIDARG);
}

TEST(FontObject, ClonesCompareAndBoldMapsToWeight) {
  auto font = MakeGothic();
  com::ComPtr<IFont> clone;
  ASSERT_EQ(font->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(font->IsEqual(clone.Get()), S_OK);
  clone->put_Bold(TRUE);
  SHORT weight = 0;
  clone->get_Weight(&weight);
  EXPECT_EQ(weight, FW_BOLD);
  EXPECT_EQ(font->IsEqual(clone.Get()), S_FALSE);
  clone->put_Bold(FALSE);
  clone->get_Weight(&weight);
  EXPECT_EQ(weight, FW_NORMAL);
}

TEST(FontObject, ScriptsReachEveryPropertyByNameInAnyCase) {
  auto font = MakeGothic();
  com::ComPtr<IDispatch> dispatch;
  ASSERT_EQ(font->QueryInterface(IFontDisp::iid, dispatch.ReleaseAndGetVoidAddress()), S_OK);
  zn_testing::ScriptObject script(dispatch);
  EXPECT_EQ(script.Get(u"NAME").value.AsText(), u"ＭＳ ゴシック");
  EXPECT_EQ(script.Put(u"name", zn_testing::ScriptValue(u"IPAGothic")), S_OK);
  EXPECT_EQ(script.Get(u"Name").value.AsText(), u"IPAGothic");
  EXPECT_EQ(script.Put(u"bOLD", zn_testing::ScriptValue(true)), S_OK);
  EXPECT_EQ(script.Get(u"weight").value.AsInt(), FW_BOLD);
  EXPECT_EQ(script.Get(u"Bold").value.vt(), VT_BOOL);
  EXPECT_EQ(script.Get(u"Bold").value.value().boolVal, VARIANT_TRUE);
  EXPECT_EQ(script.Put(u"Size", zn_testing::ScriptValue(12)), S_OK);
  CY size{};
  font->get_Size(&size);
  EXPECT_EQ(size.int64, 120000);
  for (const char16_t* name : {u"Italic", u"UNDERLINE", u"strikethrough"}) {
    EXPECT_EQ(script.Put(name, zn_testing::ScriptValue(true)), S_OK) << "put";
    EXPECT_EQ(script.Get(name).value.value().boolVal, VARIANT_TRUE);
  }
  EXPECT_EQ(script.Put(u"Charset", zn_testing::ScriptValue(0)), S_OK);
  EXPECT_EQ(script.Get(u"CharSet").value.AsInt(), 0);
  EXPECT_EQ(script.Get(u"NoSuchProperty").hr, DISP_E_UNKNOWNNAME);
}

}  // namespace
