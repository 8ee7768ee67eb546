/*
 * Exercises the OLE font object: its properties, access by name from scripts, cloning, and the GDI
 * font it makes on request. Nearly all tests start from the same 9-point font and change one thing
 * at a time. The object owns the handles it gives out, so the tests watch whether a handle is
 * still alive to learn when a font is freed. A property change retires the current handle, unless
 * it is locked with AddRefHfont, and the next get_hFont makes a new one.
 */
#include <automation/bstr.h>
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <ole/font.h>
#include <zn_testing/script_call.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sizes are CY values, scaled by 10000, so 90000 is 9 points. Weight 200 is neither normal nor
// bold, so a test can tell when put_Bold has replaced it.
com::ComPtr<IFont> MakeGothic() {
  FONTDESC desc{
      sizeof(FONTDESC), const_cast<LPOLESTR>(u"ＭＳ ゴシック"), CY{.int64 = 90000}, 200, 128, FALSE, FALSE, FALSE};
  com::ComPtr<IFont> font;
  // EXPECT, since ASSERT cannot be used in a function that returns a value; on failure the caller
  // gets a null font.
  EXPECT_EQ(OleCreateFontIndirect(&desc, IFont::iid, reinterpret_cast<void**>(&font)), S_OK);
  return font;
}

TEST(FontObject, KeepsTheDescriptionAndItsHeightAt96Dpi) {
  auto font = MakeGothic();
  BSTR name = nullptr;
  CY size{};
  SHORT weight = 0, charset = 0;
  // Starts as the opposite of the expected answer, so a getter that writes nothing is caught.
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
  // 9 points * 96 / 72 is 12 pixels; the minus sign asks GDI for character height instead of cell
  // height.
  EXPECT_EQ(FontHeightAt96Dpi(size), -12);
  EXPECT_EQ(FontHeightAt96Dpi(CY{.int64 = 100000}), -13);  // 13.33 px
  EXPECT_EQ(FontHeightAt96Dpi(CY{.int64 = 112500}), -15);  // 15 px

  // The structure size is left at 0, which is enough to have the description refused.
  FONTDESC wrong{};
  void* out = nullptr;
  EXPECT_EQ(OleCreateFontIndirect(&wrong, IFont::iid, &out), E_INVALIDARG);
}

TEST(FontObject, ClonesCompareAndBoldMapsToWeight) {
  auto font = MakeGothic();
  com::ComPtr<IFont> clone;
  ASSERT_EQ(font->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  // Equality goes by the description, so two separate objects compare equal until one is changed.
  EXPECT_EQ(font->IsEqual(clone.Get()), S_OK);
  clone->put_Bold(TRUE);
  SHORT weight = 0;
  clone->get_Weight(&weight);
  EXPECT_EQ(weight, FW_BOLD);
  EXPECT_EQ(font->IsEqual(clone.Get()), S_FALSE);
  // Clearing bold gives normal weight, 400; the 200 from before put_Bold is not restored.
  clone->put_Bold(FALSE);
  clone->get_Weight(&weight);
  EXPECT_EQ(weight, FW_NORMAL);
}

// The script interface and IFont are two views of one object, so a value put through one can be
// read through the other.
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
  // Must be a true boolean, whose set value VARIANT_TRUE is -1 and not 1.
  EXPECT_EQ(script.Get(u"Bold").value.vt(), VT_BOOL);
  EXPECT_EQ(script.Get(u"Bold").value.value().boolVal, VARIANT_TRUE);
  // A plain integer is converted to the scaled currency form: 12 becomes 120000.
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

LOGFONTW Describe(HFONT font) {
  LOGFONTW log{};
  // GetObject returns the number of bytes it copied, so a dead handle fails here.
  EXPECT_EQ(GetObject(font, sizeof log, &log), static_cast<int>(sizeof log));
  return log;
}

// The handle stays the property of the font object; callers must not delete it.
HFONT FontOf(IFont& font) {
  HFONT handle = 0;
  EXPECT_EQ(font.get_hFont(&handle), S_OK);
  return handle;
}

// GetObjectType gives 0 for a handle that has been deleted, so this can be asked of a freed font.
bool Alive(HFONT font) { return GetObjectType(font) == OBJ_FONT; }

TEST(FontObject, MakesItsFontAt96DpiAndTheFontMeasuresText) {
  auto font = MakeGothic();
  HFONT handle = FontOf(*font);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(FontOf(*font), handle);  // kept while nothing changes
  LOGFONTW log = Describe(handle);
  EXPECT_EQ(log.lfHeight, -12);
  EXPECT_EQ(log.lfWidth, 0);
  EXPECT_EQ(log.lfWeight, 200);
  EXPECT_EQ(log.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(log.lfItalic, 0);
  EXPECT_EQ(std::u16string_view(log.lfFaceName), u"ＭＳ ゴシック");

  {
    // Declared before the selection so that it is destroyed after it. Both must be gone before the
    // font object is dropped below, because a font still selected into a device context cannot be
    // deleted.
    const gdi::ScopedDC dc(CreateCompatibleDC(0));
    const gdi::ScopedSelection selected(dc.get(), handle);
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT measures into the rectangle without drawing.
    DrawText(dc.get(), u"あ", 1, &rect, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(rect.right - rect.left, 12);  // a full-width character is one em
  }

  EXPECT_EQ(font->get_hFont(nullptr), E_POINTER);
  font = nullptr;
  EXPECT_FALSE(Alive(handle));  // freed with the object
}

TEST(FontObject, EveryPropertyChangeRemakesTheFont) {
  // Pairs one property change with a check on the font made after it. A new property needs a row
  // here to prove that it drops the old handle.
  struct Case {
    const char* name;
    std::function<void(IFont&)> change;
    std::function<bool(const LOGFONTW&)> holds;
  };
  const Case cases[] = {
      {"size 12 points", [](IFont& f) { f.put_Size(CY{.int64 = 120000}); },
       [](const LOGFONTW& l) { return l.lfHeight == -16; }},
      {"bold", [](IFont& f) { f.put_Bold(TRUE); }, [](const LOGFONTW& l) { return l.lfWeight == FW_BOLD; }},
      {"weight", [](IFont& f) { f.put_Weight(900); }, [](const LOGFONTW& l) { return l.lfWeight == 900; }},
      {"italic", [](IFont& f) { f.put_Italic(TRUE); }, [](const LOGFONTW& l) { return l.lfItalic == 1; }},
      {"underline", [](IFont& f) { f.put_Underline(TRUE); }, [](const LOGFONTW& l) { return l.lfUnderline == 1; }},
      {"strikethrough", [](IFont& f) { f.put_Strikethrough(TRUE); },
       [](const LOGFONTW& l) { return l.lfStrikeOut == 1; }},
      {"charset", [](IFont& f) { f.put_Charset(0); }, [](const LOGFONTW& l) { return l.lfCharSet == 0; }},
      {"name", [](IFont& f) { f.put_Name(automation::Bstr(u"IPAGothic").Get()); },
       [](const LOGFONTW& l) { return std::u16string_view(l.lfFaceName) == u"IPAGothic"; }},
      // 30 ASCII letters and a surrogate pair: the pair does not fit in 31 units and is left out whole.
      {"long name", [](IFont& f) { f.put_Name(automation::Bstr(std::u16string(30, u'a') + u"\U0002000B").Get()); },
       [](const LOGFONTW& l) { return std::u16string_view(l.lfFaceName) == std::u16string(30, u'a'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto font = MakeGothic();
    HFONT before = FontOf(*font);
    c.change(*font);
    // Asked before the next get_hFont, which shows that the change itself frees the old font.
    EXPECT_FALSE(Alive(before));  // nobody locked it
    HFONT after = FontOf(*font);
    EXPECT_TRUE(c.holds(Describe(after)));
  }
  // Writing the value a property already has keeps the font.
  auto font = MakeGothic();
  HFONT handle = FontOf(*font);
  font->put_Size(CY{.int64 = 90000});
  font->put_Name(automation::Bstr(u"ＭＳ ゴシック").Get());
  font->put_Weight(200);
  EXPECT_EQ(FontOf(*font), handle);
}

// Locks are counted per handle. A handle is freed once it is neither locked nor current, or when
// the object goes away.
TEST(FontObject, LockedFontsOutliveChangesUntilTheirLastRelease) {
  auto font = MakeGothic();
  HFONT first = FontOf(*font);
  // S_FALSE means the handle is known but has no lock; a handle the object does not know gives
  // E_INVALIDARG.
  EXPECT_EQ(font->ReleaseHfont(first), S_FALSE);  // not locked
  EXPECT_EQ(font->AddRefHfont(first), S_OK);
  EXPECT_EQ(font->AddRefHfont(first), S_OK);
  // Retires the first font while it holds two locks, so it takes both releases to free it.
  font->put_Italic(TRUE);
  HFONT second = FontOf(*font);
  EXPECT_NE(second, first);
  EXPECT_TRUE(Alive(first));
  EXPECT_EQ(font->ReleaseHfont(first), S_OK);
  EXPECT_TRUE(Alive(first));
  EXPECT_EQ(font->ReleaseHfont(first), S_OK);
  EXPECT_FALSE(Alive(first));
  EXPECT_EQ(font->ReleaseHfont(first), E_INVALIDARG);  // gone
  EXPECT_EQ(font->AddRefHfont(first), E_INVALIDARG);

  // The current font unlocked stays current; fonts of other objects are not ours.
  EXPECT_EQ(font->AddRefHfont(second), S_OK);
  // The lock count returns to 0, but the font is still the current one and is kept.
  EXPECT_EQ(font->ReleaseHfont(second), S_OK);
  EXPECT_TRUE(Alive(second));
  EXPECT_EQ(FontOf(*font), second);
  auto other = MakeGothic();
  EXPECT_EQ(font->AddRefHfont(FontOf(*other)), E_INVALIDARG);
  EXPECT_EQ(font->AddRefHfont(0), E_INVALIDARG);

  // A locked font that is no longer current still goes with the object.
  EXPECT_EQ(font->AddRefHfont(second), S_OK);
  // The second font is now retired with its lock still held, and no release follows before the
  // object is destroyed.
  font->put_Italic(FALSE);
  HFONT third = FontOf(*font);
  font = nullptr;
  EXPECT_FALSE(Alive(second));
  EXPECT_FALSE(Alive(third));
}

// Cloning copies the description but not the handle, so neither object can free the other's font.
TEST(FontObject, ClonesMakeTheirOwnFonts) {
  auto font = MakeGothic();
  HFONT mine = FontOf(*font);
  com::ComPtr<IFont> clone;
  ASSERT_EQ(font->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  HFONT theirs = FontOf(*clone);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(Describe(theirs).lfHeight, -12);
  clone = nullptr;
  EXPECT_TRUE(Alive(mine));
  EXPECT_FALSE(Alive(theirs));
}

}  // namespace
