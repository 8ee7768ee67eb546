// The control's saved state: a round trip through a stream and through a
// property bag, the once-only InitNew and Load, the needs-saving flag, and
// streams that end early or hold more than the control's part.
#include "net_glyph_ctrl.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/object.h>
#include <ole/stream.h>
#include <zn_testing/script_call.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using net_glyph::NetGlyphCtrl;

// A property bag as a container keeps one: values by name, given back as
// they were written (or as the test put them, text for a page's parameters).
class MapBag : public com::Object<IPropertyBag> {
 public:
  ~MapBag() override {
    for (auto& [name, value] : values) VariantClear(&value);
  }
  HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    const auto it = values.find(name);
    if (it == values.end()) return E_INVALIDARG;
    return VariantCopy(value, &it->second);
  }
  HRESULT Write(LPCOLESTR name, VARIANT* value) override {
    VARIANT& slot = values[name];
    return VariantCopy(&slot, value);
  }
  void PutText(const char16_t* name, const char16_t* text) {
    VARIANT& slot = values[name];
    VariantClear(&slot);
    slot.vt = VT_BSTR;
    slot.bstrVal = SysAllocString(text);
  }
  std::map<std::u16string, VARIANT> values;
};

com::ComPtr<NetGlyphCtrl> NewControl() { return com::Make<NetGlyphCtrl>(); }

// Every saved property as "name=value", the font's as its name, size,
// weight and style, and the extent.
std::vector<std::string> SavedPart(NetGlyphCtrl* control) {
  zn_testing::ScriptObject script(com::QueryTo<IDispatch>(static_cast<INetGlyphCtrl*>(control)).Get());
  std::vector<std::string> part;
  for (const char16_t* name : {u"DrawStyle", u"FillColor", u"FillStyle", u"nScale", u"LabelColor", u"nLabelPoint",
                               u"nWidth", u"LineColor", u"LabelBkColor", u"XOffset", u"YOffset"})
    part.push_back(automation::Bstr(name).ToUtf8() + "=" + std::to_string(script.Get(name).value.AsInt()));
  zn_testing::ScriptObject font(script.Get(u"Font").value.AsObject());
  for (const char16_t* name : {u"Name", u"Size", u"Weight", u"Italic", u"Underline", u"Strikethrough", u"Charset"})
    part.push_back("Font." + automation::Bstr(name).ToUtf8() + "=" +
                   automation::Bstr(font.Get(name).value.AsText()).ToUtf8());
  SIZEL extent{};
  com::QueryTo<IOleObject>(static_cast<INetGlyphCtrl*>(control))->GetExtent(DVASPECT_CONTENT, &extent);
  part.push_back("extent=" + std::to_string(extent.cx) + "x" + std::to_string(extent.cy));
  return part;
}

// A control whose every saved property differs from the defaults.
com::ComPtr<NetGlyphCtrl> ChangedControl() {
  com::ComPtr<NetGlyphCtrl> control = NewControl();
  EXPECT_EQ(control->put_DrawStyle(2), S_OK);
  EXPECT_EQ(control->put_FillColor(0x123456), S_OK);
  EXPECT_EQ(control->put_FillStyle(5), S_OK);
  EXPECT_EQ(control->put_nScale(12500), S_OK);
  EXPECT_EQ(control->put_LabelColor(0x0000FF), S_OK);
  EXPECT_EQ(control->put_nLabelPoint(3), S_OK);
  EXPECT_EQ(control->put_nWidth(4), S_OK);
  EXPECT_EQ(control->put_LineColor(0x80000005), S_OK);  // a system colour keeps its high bit
  EXPECT_EQ(control->put_LabelBkColor(0x00FF00), S_OK);
  EXPECT_EQ(control->put_XOffset(-7), S_OK);
  EXPECT_EQ(control->put_YOffset(40000), S_OK);
  FONTDESC desc{sizeof(FONTDESC), const_cast<LPOLESTR>(u"IPAゴシック"), {}, 700, 128, TRUE, FALSE, TRUE};
  desc.cySize.int64 = 120000;
  com::ComPtr<IFontDisp> font;
  EXPECT_EQ(OleCreateFontIndirect(&desc, IFontDisp::iid, font.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(control->putref_Font(font.Get()), S_OK);
  SIZEL extent{5000, 700};
  EXPECT_EQ(control->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
  return control;
}

com::ComPtr<IStream> NewStream() {
  com::ComPtr<IStream> stream;
  EXPECT_EQ(ole::CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
  return stream;
}

void Rewind(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

TEST(NetGlyphPersistence, AStreamRoundTripRestoresEveryPropertyAndLeavesTheRestOfTheStream) {
  const com::ComPtr<NetGlyphCtrl> saved = ChangedControl();
  const com::ComPtr<IStream> stream = NewStream();
  ULARGE_INTEGER size_max{};
  ASSERT_EQ(saved->GetSizeMax(&size_max), S_OK);
  ASSERT_EQ(saved->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(saved->IsDirty(), S_FALSE);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, size_max.QuadPart);
  ASSERT_EQ(stream->Write("next", 4, nullptr), S_OK);  // another object's part after ours

  Rewind(stream.Get());
  const com::ComPtr<NetGlyphCtrl> loaded = NewControl();
  ASSERT_EQ(loaded->Load(stream.Get()), S_OK);
  EXPECT_EQ(SavedPart(loaded.Get()), SavedPart(saved.Get()));
  EXPECT_EQ(loaded->IsDirty(), S_FALSE);
  char next[5] = {};
  ULONG read = 0;
  stream->Read(next, 4, &read);
  EXPECT_STREQ(next, "next");
}

// Each shorter part of a saved stream, a later version and an impossible
// font name length: the load fails and changes nothing.
TEST(NetGlyphPersistence, AStreamThatEndsEarlyOrIsNotOursIsRefusedWhole) {
  const com::ComPtr<IStream> full = NewStream();
  ASSERT_EQ(ChangedControl()->Save(full.Get(), FALSE), S_OK);
  STATSTG stat{};
  full->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(stat.cbSize.QuadPart, '\0');
  Rewind(full.Get());
  full->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);

  std::vector<std::string> bad;
  for (size_t n = 0; n < bytes.size(); ++n) bad.push_back(bytes.substr(0, n));
  bad.push_back(std::string("\x02\0\0\0", 4) + bytes.substr(4));  // version 2
  std::string long_name = bytes;
  const size_t length_at = 4 + 8 + 11 * 4 + 1;
  long_name[length_at] = '\x00';
  long_name[length_at + 1] = '\x01';  // 256 units
  bad.push_back(long_name);

  const std::vector<std::string> defaults = SavedPart(NewControl().Get());
  for (const std::string& data : bad) {
    SCOPED_TRACE(data.size());
    const com::ComPtr<IStream> stream = NewStream();
    stream->Write(data.data(), static_cast<ULONG>(data.size()), nullptr);
    Rewind(stream.Get());
    const com::ComPtr<NetGlyphCtrl> control = NewControl();
    EXPECT_EQ(control->Load(stream.Get()), E_FAIL);
    EXPECT_EQ(SavedPart(control.Get()), defaults);
  }
}

TEST(NetGlyphPersistence, APropertyBagRoundTripRestoresEveryProperty) {
  const com::ComPtr<NetGlyphCtrl> saved = ChangedControl();
  const com::ComPtr<MapBag> bag = com::Make<MapBag>();
  ASSERT_EQ(saved->Save(bag.Get(), TRUE, FALSE), S_OK);
  EXPECT_EQ(bag->values[u"_cx"].vt, VT_UI4);
  EXPECT_EQ(bag->values[u"LineColor"].vt, VT_UI4);
  EXPECT_EQ(bag->values[u"Font"].vt, VT_DISPATCH);
  EXPECT_EQ(bag->values.count(u"Visible") + bag->values.count(u"LabelBkStyle"), 0u);

  const com::ComPtr<NetGlyphCtrl> loaded = NewControl();
  ASSERT_EQ(loaded->Load(bag.Get(), nullptr), S_OK);
  EXPECT_EQ(SavedPart(loaded.Get()), SavedPart(saved.Get()));
  // The font is the loaded control's own copy.
  com::ComPtr<IFontDisp> font;
  loaded->get_Font(font.ReleaseAndGetAddressOf());
  EXPECT_NE(static_cast<IDispatch*>(font.Get()), bag->values[u"Font"].pdispVal);
}

// A page's parameters come as text: each is converted to its property's
// type, names the bag lacks keep their defaults, and text that is no number
// fails the load.
TEST(NetGlyphPersistence, APropertyBagOfTextParametersIsConverted) {
  const com::ComPtr<MapBag> bag = com::Make<MapBag>();
  bag->PutText(u"LineColor", u"255");
  bag->PutText(u"Width", u"3");
  bag->PutText(u"Scale", u"25000");
  const com::ComPtr<NetGlyphCtrl> control = NewControl();
  ASSERT_EQ(control->Load(bag.Get(), nullptr), S_OK);
  OLE_COLOR color = 0;
  SHORT width = 0;
  LONG scale = 0, fill_style = 0;
  control->get_LineColor(&color);
  control->get_nWidth(&width);
  control->get_nScale(&scale);
  control->get_FillStyle(&fill_style);
  EXPECT_EQ(color, 255u);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(scale, 25000);
  EXPECT_EQ(fill_style, 1);

  bag->PutText(u"XOffset", u"left");
  EXPECT_EQ(NewControl()->Load(bag.Get(), nullptr), DISP_E_TYPEMISMATCH);
}

TEST(NetGlyphPersistence, InitNewOrLoadRunsOnceAndInitNewRestoresTheDefaults) {
  const com::ComPtr<NetGlyphCtrl> control = ChangedControl();
  ASSERT_EQ(control->put_Visible(VARIANT_FALSE), S_OK);
  ASSERT_EQ(control->put_LabelBkStyle(0), S_OK);
  ASSERT_EQ(control->InitNew(), S_OK);
  const std::vector<std::string> after = SavedPart(control.Get());
  std::vector<std::string> defaults = SavedPart(NewControl().Get());
  defaults.back() = after.back();  // the extent is not a property InitNew resets
  EXPECT_EQ(after, defaults);
  VARIANT_BOOL visible = VARIANT_TRUE;
  LONG bk_style = 1;
  control->get_Visible(&visible);
  control->get_LabelBkStyle(&bk_style);
  EXPECT_EQ(visible, VARIANT_FALSE);
  EXPECT_EQ(bk_style, 0);
  EXPECT_EQ(control->IsDirty(), S_OK);

  const com::ComPtr<IStream> stream = NewStream();
  ASSERT_EQ(control->Save(stream.Get(), TRUE), S_OK);
  Rewind(stream.Get());
  EXPECT_EQ(control->InitNew(), E_UNEXPECTED);
  EXPECT_EQ(control->Load(stream.Get()), E_UNEXPECTED);
  EXPECT_EQ(control->Load(com::Make<MapBag>().Get(), nullptr), E_UNEXPECTED);

  const com::ComPtr<NetGlyphCtrl> loaded = NewControl();
  ASSERT_EQ(loaded->Load(stream.Get()), S_OK);
  EXPECT_EQ(loaded->InitNew(), E_UNEXPECTED);
}

// Saved properties mark the control as needing a save; Visible does not.
TEST(NetGlyphPersistence, ChangesToSavedPropertiesMarkTheControlDirty) {
  struct Case {
    const char* name;
    HRESULT (*put)(NetGlyphCtrl*);
    bool dirty;
  } cases[] = {
      {"LineColor", [](NetGlyphCtrl* c) { return c->put_LineColor(1); }, true},
      {"FillStyle", [](NetGlyphCtrl* c) { return c->put_FillStyle(2); }, true},
      {"refused nScale", [](NetGlyphCtrl* c) { return c->put_nScale(1000); }, false},
      {"Visible", [](NetGlyphCtrl* c) { return c->put_Visible(VARIANT_FALSE); }, false},
  };
  for (const Case& c : cases) {
    const com::ComPtr<NetGlyphCtrl> control = NewControl();
    EXPECT_EQ(control->IsDirty(), S_FALSE) << c.name;
    c.put(control.Get());
    EXPECT_EQ(control->IsDirty(), c.dirty ? S_OK : S_FALSE) << c.name;
  }
}

}  // namespace
