// The user, print and home profiles, created by class identifier: booleans,
// numbers and texts as their elements hold them, the common rules of every
// property, and both objects of ZenNet.xml sharing the file.
#include "profile_fixture.h"

#include <zn_testing/script_call.h>

namespace {

using automation::Bstr;

// Holds one object of each kind for every test; user_ and print_ are bound to the same file, home_
// to its own.
class SettingsProfileTest : public ProfileTest {
 protected:
  // Binding creates nothing, so each test starts with an empty folder and writes the files it
  // needs.
  void SetUp() override {
    user_ = Create<IZORUserProfile>(CLSID_ZORUserProfile, "ZenNet.xml");
    print_ = Create<IZORPrnProfile>(CLSID_ZORPrnProfile, "ZenNet.xml");
    home_ = Create<IZORHomeProfile>(CLSID_ZORHomeProfile, "ZDcommon.xml");
    ASSERT_TRUE(user_ && print_ && home_);
  }
  com::ComPtr<IZORUserProfile> user_;
  com::ComPtr<IZORPrnProfile> print_;
  com::ComPtr<IZORHomeProfile> home_;
};

TEST_F(SettingsProfileTest, FreshFolderGetsTheFileOnTheFirstWrite) {
  ASSERT_EQ(user_->put_CenterMark(VARIANT_TRUE), S_OK);
  EXPECT_NE(Read("ZenNet.xml").find("<ObjectCollection>\n  <DispSettings>\n    <CenterMark>true</CenterMark>"),
            std::string::npos);
  // Starts at a value no getter returns, so a getter that stored nothing would show up as 7.
  VARIANT_BOOL value = 7;
  ASSERT_EQ(user_->get_CenterMark(&value), S_OK);
  EXPECT_EQ(value, 1);                   // a plain 1, not VARIANT_TRUE
  ASSERT_EQ(user_->put_LGage(5), S_OK);  // any non-zero value is "true"
  ASSERT_EQ(user_->put_Division(0), S_OK);
  EXPECT_NE(Read("ZenNet.xml").find("<LGage>true</LGage>"), std::string::npos);
  EXPECT_NE(Read("ZenNet.xml").find("<Division>false</Division>"), std::string::npos);
}

// Each case puts a different CenterMark element into the file and reads it back; the comparison is
// case-sensitive and accepts no number in place of the word.
TEST_F(SettingsProfileTest, BooleansAreTrueOnlyForTheTextTrue) {
  struct Case {
    const char* element;  // the CenterMark element, or nothing
    VARIANT_BOOL expected;
  } cases[] = {
      {"<CenterMark>true</CenterMark>", 1},    {"<CenterMark>True</CenterMark>", 0},
      {"<CenterMark>1</CenterMark>", 0},       {"<CenterMark></CenterMark>", 0},
      {"<CenterMark> true\n</CenterMark>", 1},           // white space around values is not part of them
      {"<CenterMark>TRUE</CenterMark>", 0},    {"", 5},  // missing: the caller's value stays
  };
  // The same user_ object serves every case while the file is replaced underneath it, so an answer
  // remembered from an earlier case would fail.
  for (const Case& c : cases) {
    Write("ZenNet.xml",
          std::string("<ObjectCollection><DispSettings>") + c.element + "</DispSettings></ObjectCollection>");
    // 5 is neither of the two results a getter can store, which separates "false" from "not
    // written".
    VARIANT_BOOL value = 5;
    EXPECT_EQ(user_->get_CenterMark(&value), S_OK);
    EXPECT_EQ(value, c.expected) << c.element;
  }
  // A file cut off inside an end tag behaves like a missing element: the getter succeeds and
  // leaves the caller's 5.
  Write("ZenNet.xml", "<ObjectCollection><DispSettings><CenterMark>true</Center");  // does not load
  VARIANT_BOOL value = 5;
  EXPECT_EQ(user_->get_CenterMark(&value), S_OK);
  EXPECT_EQ(value, 5);
}

// The same text is read through both number getters, which differ when there is no usable number:
// the user profile leaves the caller's value, the home profile stores 0. For example, 2147483648
// is one above the largest LONG; it is neither clamped nor wrapped, so user stays 99 and home
// becomes 0.
TEST_F(SettingsProfileTest, NumbersAreReadOnlyFromDecimalText) {
  struct Case {
    const char* text;  // of LastPosition/Longitude and HomePosition/Longitude; null: no element
    LONG user;         // read by the user profile over 99
    LONG home;         // read by the home profile, which starts from 0
  } cases[] = {
      {"503808000", 503808000, 503808000},
      {"-5", -5, -5},
      {"+7", 7, 7},
      {"  42\n", 42, 42},
      {"-2147483648", INT32_MIN, INT32_MIN},
      {"", 99, 0},
      {"12a", 99, 0},
      {"1.5", 99, 0},
      {"2147483648", 99, 0},
      {"+-3", 99, 0},
      {"０１", 99, 0},
      {nullptr, 99, 0},
  };
  for (const Case& c : cases) {
    // A null text leaves the element out and an empty text writes an empty element; both must
    // count as no number.
    std::string element = c.text ? std::string("<Longitude>") + c.text + "</Longitude>" : "";
    Write("ZenNet.xml", "<ObjectCollection><LastPosition>" + element + "</LastPosition></ObjectCollection>");
    Write("ZDcommon.xml", "<HomePosition>" + element + "</HomePosition>");
    LONG user = 99, home = 99;
    EXPECT_EQ(user_->get_LongitudeOfLastPosition(&user), S_OK);
    EXPECT_EQ(home_->get_Longitude(&home), S_OK);
    EXPECT_EQ(user, c.user) << (c.text ? c.text : "(none)");
    EXPECT_EQ(home, c.home) << (c.text ? c.text : "(none)");
  }
  // ZDcommon.xml still holds the empty HomePosition of the last case, so these writes add elements
  // to an existing file, with a negative number and the largest LONG.
  ASSERT_EQ(home_->put_RealScale(-25000), S_OK);
  ASSERT_EQ(home_->put_Latitude(INT32_MAX), S_OK);
  LONG scale = 0, latitude = 0;
  home_->get_RealScale(&scale);
  home_->get_Latitude(&latitude);
  EXPECT_EQ(scale, -25000);
  EXPECT_EQ(latitude, INT32_MAX);
  EXPECT_NE(Read("ZDcommon.xml").find("<HomePosition>"), std::string::npos);
}

// Writes alternate between two objects on one file before anything is read back, so an object that
// saved from an outdated copy would lose the other's values.
TEST_F(SettingsProfileTest, UserAndPrintProfilesShareTheirFile) {
  ASSERT_EQ(user_->put_Skin(Bstr(u"Blue").Get()), S_OK);
  ASSERT_EQ(print_->put_HeaderLeft(Bstr(u"&ページ / A&B <x>").Get()), S_OK);
  ASSERT_EQ(print_->put_MerginRight(15), S_OK);
  ASSERT_EQ(user_->put_MainWindowCondition(Bstr(u"0,1,-1,-1,-1,-1,10,10").Get()), S_OK);
  ASSERT_EQ(user_->put_Palette(Bstr(u"").Get()), S_OK);

  // The property put_MerginRight is stored in an element called MarginRight; the two spellings are
  // separate contracts, one with callers and one with existing files.
  EXPECT_NE(Read("ZenNet.xml").find("<MarginRight>15</MarginRight>"), std::string::npos);
  Bstr text;
  ASSERT_EQ(print_->get_HeaderLeft(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(text.View(), u"&ページ / A&B <x>");
  ASSERT_EQ(user_->get_Skin(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(text.View(), u"Blue");
  ASSERT_EQ(user_->get_MainWindowCondition(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(text.View(), u"0,1,-1,-1,-1,-1,10,10");
  text = Bstr(u"before");
  ASSERT_EQ(user_->get_Palette(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(text.View(), u"");  // exists, empty
  LONG margin = 0;
  ASSERT_EQ(print_->get_MerginRight(&margin), S_OK);
  EXPECT_EQ(margin, 15);

  // Text XML cannot hold is refused and nothing is written.
  const std::string before = Read("ZenNet.xml");
  // U+0002 is outside the characters XML 1.0 allows, even as a character reference, so escaping
  // cannot rescue it as it does & and < above.
  EXPECT_EQ(print_->put_FooterLeft(Bstr(u"a\u0002b").Get()), E_INVALIDARG);
  EXPECT_EQ(Read("ZenNet.xml"), before);
}

// Covers an object with no file, null output pointers, binding, unusable paths and failed saves,
// in that order; unbound is reused, so each step starts from the path the previous one left.
TEST_F(SettingsProfileTest, CommonRulesOfEveryProperty) {
  com::ComPtr<IZORUserProfile> unbound;
  ASSERT_EQ(com::CreateInstance(CLSID_ZORUserProfile, &unbound), S_OK);
  Bstr path(u"before");
  ASSERT_EQ(unbound->get_FilePath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(path.View(), u"");
  VARIANT_BOOL flag = 3;
  EXPECT_EQ(unbound->get_CenterMark(&flag), S_OK);
  EXPECT_EQ(flag, 3);
  // Without a file a getter succeeds and leaves the caller's value, but a setter has nowhere to
  // store and must say so.
  EXPECT_EQ(unbound->put_CenterMark(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(unbound->get_CenterMark(nullptr), E_POINTER);
  EXPECT_EQ(unbound->get_FilePath(nullptr), E_POINTER);
  com::ComPtr<IZORHomeProfile> home;
  ASSERT_EQ(com::CreateInstance(CLSID_ZORHomeProfile, &home), S_OK);
  LONG value = 9;
  EXPECT_EQ(home->get_Longitude(&value), S_OK);
  // The home profile stores its 0 even when no file is bound, so the caller's 9 does not survive.
  EXPECT_EQ(value, 0);

  // Binding touches no file.
  const std::string name = File("elsewhere.xml").string();
  ASSERT_EQ(unbound->put_FilePath(Bstr::FromUtf8(name).Get()), S_OK);
  ASSERT_EQ(unbound->get_FilePath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(path.ToUtf8(), name);
  EXPECT_FALSE(std::filesystem::exists(name));

  // A path that is no file name binds nothing, rather than a shorter name.
  ASSERT_EQ(unbound->put_FilePath(Bstr(kernel::Utf8ToUtf16Lossy(name) + std::u16string(1, u'\0') + u"x").Get()), S_OK);
  // put_FilePath accepted the text with the embedded zero, so the refusal shows only at this
  // write. A C string would end at the zero and name elsewhere.xml, which must not appear.
  EXPECT_EQ(unbound->put_CenterMark(VARIANT_TRUE), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(name));

  // A write that cannot be saved reports it and changes nothing.
  Write("ZenNet.xml", "<ObjectCollection><Skin>Blue</Skin></ObjectCollection>");
  // The folder stays writable, so a save that renames a new file over this one would succeed
  // unless it respects the file's own mode.
  chmod(File("ZenNet.xml").c_str(), 0444);
  EXPECT_EQ(user_->put_Skin(Bstr(u"Red").Get()), E_FAIL);
  // Reads through the object whose write failed, to show that it did not keep Red in memory
  // either.
  Bstr skin;
  user_->get_Skin(skin.ReleaseAndGetAddressOf());
  EXPECT_EQ(skin.View(), u"Blue");
}

TEST_F(SettingsProfileTest, ScriptsReachPropertiesByName) {
  CLSID clsid{};
  // The name without a number and the one ending in .1 must both resolve. The second lookup
  // overwrites clsid, so the object created below is a user profile.
  ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.ZORPrnProfile", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZORPrnProfile);
  ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.ZORUserProfile.1", &clsid), S_OK);
  com::ComPtr<IDispatch> object;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, object.ReleaseAndGetVoidAddress()),
            S_OK);
  zn_testing::ScriptObject script(object);
  EXPECT_EQ(script.Put(u"FilePath", Bstr::FromUtf8(File("ZenNet.xml").string()).Get()), S_OK);
  // The name differs in case from CenterMark and must still be found, as names in scripts ignore
  // case.
  EXPECT_EQ(script.Put(u"centermark", true), S_OK);
  // Scripts pass numbers as doubles, which have to be converted to the property's LONG.
  EXPECT_EQ(script.Put(u"RealScaleOfLastPosition", 25000.0), S_OK);
  zn_testing::ScriptResult mark = script.Get(u"CenterMark");
  ASSERT_EQ(mark.hr, S_OK);
  EXPECT_EQ(mark.value.vt(), VT_BOOL);
  // The variant is typed as a boolean but carries the getter's plain 1, where VARIANT_TRUE would
  // be -1.
  EXPECT_EQ(mark.value.value().boolVal, 1);
  EXPECT_EQ(script.Get(u"RealScaleOfLastPosition").value.AsInt(), 25000);
}

}  // namespace
