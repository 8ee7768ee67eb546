// The key profile: the scrambled record in Secretcode, migration of the legacy
// plain-text elements, password normalisation, and the refusals.
#include "profile_file.h"
#include "profile_fixture.h"

#include <credential_scramble.h>
#include <kernel/codepage.h>
#include <zn_testing/oracle.h>

#include <vector>

namespace {

using automation::Bstr;

constexpr char kLegacy[] = "<Rivurudevate><Key>KEY01</Key><Password>pass:word</Password></Rivurudevate>";

class KeyProfileTest : public ProfileTest {
 protected:
  void SetUp() override {
    key_ = Create<IZORKeyProfile>(CLSID_ZORKeyProfile, "ZDkey.xml");
    ASSERT_TRUE(key_);
  }

  std::optional<std::u16string> Element(const char* name) {
    return tarkel_profile::ReadProfileValue(File("ZDkey.xml").string(), name);
  }

  // The record in Secretcode, in the Japanese code page; "-" when there is none.
  std::string StoredRecord() {
    std::optional<std::u16string> text = Element("/Rivurudevate/Secretcode");
    if (!text) return "-";
    std::string base64(text->begin(), text->end());
    std::vector<char> record(2 * base64.size() + 1);
    int n = UnscrambleRecord(base64.c_str(), record.data(), static_cast<int>(record.size()));
    return n < 0 ? "-" : std::string(record.data(), static_cast<size_t>(n));
  }

  std::u16string Key() {
    Bstr text(u"before");
    EXPECT_EQ(key_->get_Key(text.ReleaseAndGetAddressOf()), S_OK);
    return std::u16string(text.View());
  }
  std::u16string Password() {
    Bstr text(u"before");
    EXPECT_EQ(key_->get_Password(text.ReleaseAndGetAddressOf()), S_OK);
    return std::u16string(text.View());
  }

  com::ComPtr<IZORKeyProfile> key_;
};

TEST_F(KeyProfileTest, StoresThePairScrambledInAnOwnerOnlyFile) {
  ASSERT_EQ(key_->put_Key(Bstr(u" KEY01 ").Get()), S_OK);  // the key is stored unchanged
  ASSERT_EQ(key_->put_Password(Bstr(u"a:b:c").Get()), S_OK);
  EXPECT_EQ(StoredRecord(), " KEY01 :a:b:c");
  EXPECT_EQ(Key(), u" KEY01 ");
  EXPECT_EQ(Password(), u"a:b:c");  // only the first ":" separates
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);
  EXPECT_EQ(Read("ZDkey.xml").find("KEY01"), std::string::npos);

  // Secretcode is strict Base64, as coreutils and Python read it.
  std::optional<std::u16string> code = Element("/Rivurudevate/Secretcode");
  ASSERT_TRUE(code);
  std::string base64(code->begin(), code->end());
  EXPECT_EQ(zn_testing::RunCommand(std::string(ZN_PYTHON) +
                                   " -c 'import base64,sys; base64.b64decode(sys.argv[1], validate=True); print(1)' " +
                                   base64),
            "1\n");

  // Both halves empty: an empty Secretcode, read as two empty strings.
  ASSERT_EQ(key_->put_Key(Bstr(u"").Get()), S_OK);
  ASSERT_EQ(key_->put_Password(Bstr(u"").Get()), S_OK);
  EXPECT_EQ(Element("/Rivurudevate/Secretcode"), u"");
  EXPECT_EQ(Key(), u"");
  EXPECT_EQ(Password(), u"");
}

// The password is stored in half-width characters without outer spaces;
// what the Japanese code page cannot represent is refused, never turned into
// "?", and double-byte characters are refused by the scramble. A refused
// password leaves the stored pair as it was.
TEST_F(KeyProfileTest, NormalisesOrRefusesPasswords) {
  struct Case {
    const char16_t* typed;
    HRESULT result;
    const char* record;  // stored after "K:", in the Japanese code page
  } cases[] = {
      {u"  ＡＢＣ１２３　", S_OK, "ABC123"},
      {u"\u3000pass word\u3000 ", S_OK, "pass word"},
      {u"カタカナ", S_OK, "\xb6\xc0\xb6\xc5"},
      {u"ガパヴ", S_OK, "\xb6\xde\xca\xdf\xb3\xde"},
      {u"ｶﾀ", S_OK, "\xb6\xc0"},
      {u"￥１００", S_OK, "\\100"},
      {u"¥１００", S_OK, "\\100"},  // the yen sign ￥ becomes, typed as such
      {u"ひらがな", E_FAIL, nullptr},
      {u"漢字", E_FAIL, nullptr},
      {u"caf\u00e9", E_INVALIDARG, nullptr},
      {u"\U0001F600", E_INVALIDARG, nullptr},
  };
  ASSERT_EQ(key_->put_Key(Bstr(u"K").Get()), S_OK);
  ASSERT_EQ(key_->put_Password(Bstr(u"old").Get()), S_OK);
  for (const Case& c : cases) {
    const std::string before = Read("ZDkey.xml");
    EXPECT_EQ(key_->put_Password(Bstr(c.typed).Get()), c.result) << kernel::Utf16ToUtf8Lossy(c.typed);
    if (c.record) {
      EXPECT_EQ(StoredRecord(), std::string("K:") + c.record) << kernel::Utf16ToUtf8Lossy(c.typed);
    } else {
      EXPECT_EQ(Read("ZDkey.xml"), before);
    }
  }
  const std::string before = Read("ZDkey.xml");
  EXPECT_EQ(key_->put_Key(Bstr(u"ab:cd").Get()), E_INVALIDARG);  // would split differently on reading
  EXPECT_EQ(key_->put_Key(Bstr(u"キー").Get()), E_FAIL);         // double-byte
  EXPECT_EQ(key_->put_Key(Bstr(std::u16string(u"a\0b", 3)).Get()), E_INVALIDARG);
  EXPECT_EQ(Read("ZDkey.xml"), before);
}

TEST_F(KeyProfileTest, MigratesLegacyPlainElements) {
  Write("ZDkey.xml", kLegacy);
  EXPECT_EQ(Key(), u"KEY01");
  EXPECT_EQ(Element("/Rivurudevate/Key"), u"");
  EXPECT_EQ(Element("/Rivurudevate/Password"), u"");
  EXPECT_EQ(StoredRecord(), "KEY01:pass:word");
  EXPECT_EQ(Password(), u"pass:word");
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);

  // A write on a legacy file migrates first, so the other half is kept.
  Write("ZDkey.xml", kLegacy);
  ASSERT_EQ(key_->put_Password(Bstr(u"new").Get()), S_OK);
  EXPECT_EQ(StoredRecord(), "KEY01:new");
  EXPECT_EQ(Element("/Rivurudevate/Key"), u"");
}

// A legacy pair the record cannot hold stays readable; a put replaces it by
// the new pair in one save that empties the plain elements, keeping the
// legacy other half where the record can hold it. Later puts work as usual.
TEST_F(KeyProfileTest, PutsReplaceALegacyPairThatCannotBeMigrated) {
  struct Case {
    const char* key;
    const char* password;
    HRESULT (IZORKeyProfile::*put)(BSTR);
    const char16_t* value;
    const char* record;
  } cases[] = {
      {"K:1", "pw", &IZORKeyProfile::put_Password, u"new", ":new"},
      {"K:1", "pw", &IZORKeyProfile::put_Key, u"K2", "K2:pw"},
      {"KEY", "パス", &IZORKeyProfile::put_Key, u"K2", "K2:"},
      {"KEY", "パス", &IZORKeyProfile::put_Password, u"new", "KEY:new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.password << " " << kernel::Utf16ToUtf8Lossy(c.value));
    Write("ZDkey.xml",
          std::string("<Rivurudevate><Key>") + c.key + "</Key><Password>" + c.password + "</Password></Rivurudevate>");
    EXPECT_EQ(Key(), kernel::Utf8ToUtf16(c.key));  // read, not migrated
    EXPECT_EQ(Password(), kernel::Utf8ToUtf16(c.password));
    ASSERT_EQ((key_.Get()->*c.put)(Bstr(c.value).Get()), S_OK);
    EXPECT_EQ(StoredRecord(), c.record);
    EXPECT_EQ(Element("/Rivurudevate/Key"), u"");
    EXPECT_EQ(Element("/Rivurudevate/Password"), u"");
    EXPECT_EQ(Mode("ZDkey.xml"), 0600u);
    ASSERT_EQ(key_->put_Password(Bstr(u"later").Get()), S_OK);
    EXPECT_EQ(Password(), u"later");
  }
}

TEST_F(KeyProfileTest, ReadOnlyLegacyFileStillGivesItsPair) {
  Write("ZDkey.xml", kLegacy);
  chmod(File("ZDkey.xml").c_str(), 0400);
  EXPECT_EQ(Key(), u"KEY01");
  EXPECT_EQ(Password(), u"pass:word");
  EXPECT_EQ(key_->put_Password(Bstr(u"new").Get()), E_FAIL);
  EXPECT_EQ(Read("ZDkey.xml"), kLegacy);
}

TEST_F(KeyProfileTest, UnreadableRecordsGiveEmptyStrings) {
  for (const char* file : {"<Rivurudevate><Secretcode>****</Secretcode><Key>K</Key></Rivurudevate>",
                           "<Rivurudevate><Secretcode>QUJDREVGRw==</Secretcode></Rivurudevate>",
                           "<Rivurudevate><Key></Key><Password/></Rivurudevate>", "<Rivurudevate/>", "not xml"}) {
    Write("ZDkey.xml", file);
    EXPECT_EQ(Key(), u"") << file;
    EXPECT_EQ(Password(), u"") << file;
  }
  // Without a readable pair, a put stores its half with an empty other half.
  Write("ZDkey.xml", "<Rivurudevate><Secretcode>****</Secretcode></Rivurudevate>");
  ASSERT_EQ(key_->put_Password(Bstr(u"pw").Get()), S_OK);
  EXPECT_EQ(StoredRecord(), ":pw");

  com::ComPtr<IZORKeyProfile> unbound;
  ASSERT_EQ(com::CreateInstance(CLSID_ZORKeyProfile, &unbound), S_OK);
  Bstr text(u"before");
  EXPECT_EQ(unbound->get_Key(text.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(text.View(), u"");
  EXPECT_EQ(unbound->put_Key(Bstr(u"k").Get()), E_FAIL);
  EXPECT_EQ(unbound->get_Password(nullptr), E_POINTER);
}

}  // namespace
