// Reading and writing elements of profile files: creation of missing files,
// groups and roots, the foreign-root refusal, unreadable files kept, failed
// writes leaving the file as it was.
#include "profile_file.h"

#include "profile_fixture.h"

#include <vector>

namespace {

using tarkel_profile::FileAccess;
using tarkel_profile::ProfileValue;
using tarkel_profile::ReadProfileValue;
using tarkel_profile::WriteProfileValues;

class ProfileFileTest : public ProfileTest {
 protected:
  HRESULT WriteOne(const std::string& name, const char* element, std::u16string text,
                   FileAccess access = FileAccess::kUsual) {
    const ProfileValue values[] = {{element, std::move(text)}};
    return WriteProfileValues(File(name).string(), values, access);
  }
  std::optional<std::u16string> ReadOne(const std::string& name, const char* element) {
    return ReadProfileValue(File(name).string(), element);
  }
};

TEST_F(ProfileFileTest, CreatesMissingFileGroupsAndRoot) {
  ASSERT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/DispSettings/CenterMark", u"true"), S_OK);
  EXPECT_EQ(Read("ZenNet.xml"),
            "<ObjectCollection>\n  <DispSettings>\n    <CenterMark>true</CenterMark>\n  </DispSettings>\n"
            "</ObjectCollection>\n");
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/DispSettings/CenterMark"), u"true");
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/DispSettings/LGage"), std::nullopt);
  EXPECT_EQ(ReadOne("missing.xml", "/ObjectCollection/DispSettings/CenterMark"), std::nullopt);
}

TEST_F(ProfileFileTest, AppendsUnderTheExistingRootAndKeepsOtherElements) {
  Write("ZenNet.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ObjectCollection><DispSettings>"
        "<Palette>Night</Palette><CenterMark>false</CenterMark></DispSettings></ObjectCollection>");
  ASSERT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/PrintSettings/HeaderLeft", u"左"), S_OK);
  ASSERT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/DispSettings/CenterMark", u"true"), S_OK);
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/PrintSettings/HeaderLeft"), u"左");
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/DispSettings/Palette"), u"Night");
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/DispSettings/CenterMark"), u"true");
  EXPECT_EQ(Read("ZenNet.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ObjectCollection>", 0), 0u);
  // One element of each name: the existing one was set, not a second added.
  EXPECT_EQ(Read("ZenNet.xml").find("<CenterMark>false"), std::string::npos);
}

TEST_F(ProfileFileTest, RefusesWritesThatWouldChangeNothingRight) {
  const std::string foreign = "<Other><Secretcode>x</Secretcode></Other>";
  Write("ZDkey.xml", foreign);
  EXPECT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"y"), E_FAIL);  // a second root
  EXPECT_EQ(Read("ZDkey.xml"), foreign);

  const std::string settings = "<ObjectCollection><Skin>Blue</Skin></ObjectCollection>";
  Write("ZenNet.xml", settings);
  EXPECT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/Skin", u"bad\u0001text"), E_INVALIDARG);
  chmod(File("ZenNet.xml").c_str(), 0444);  // read-only
  EXPECT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/Skin", u"Red"), E_FAIL);
  EXPECT_EQ(Read("ZenNet.xml"), settings);
  EXPECT_EQ(WriteOne("no-folder/ZenNet.xml", "/ObjectCollection/Skin", u"Red"), E_FAIL);
  std::filesystem::create_directory(File("folder.xml"));
  EXPECT_EQ(WriteOne("folder.xml", "/ObjectCollection/Skin", u"Red"), E_FAIL);
  EXPECT_TRUE(std::filesystem::is_directory(File("folder.xml")));
}

TEST_F(ProfileFileTest, KeepsAnUnreadableFileBesideTheNewOne) {
  const std::string broken = "<ObjectCollection><Skin>Blue</Sk";
  Write("ZenNet.xml", broken);
  ASSERT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/Palette", u"Night"), S_OK);
  EXPECT_EQ(Read("ZenNet.xml.bad"), broken);
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/Palette"), u"Night");
  EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/Skin"), std::nullopt);

  // A read-only unreadable file is neither renamed nor replaced.
  Write("ZDkey.xml", broken);
  EXPECT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), S_OK);
  Write("ZDkey.xml", broken);
  chmod(File("ZDkey.xml").c_str(), 0400);
  EXPECT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), E_FAIL);
  EXPECT_EQ(Read("ZDkey.xml"), broken);
  EXPECT_EQ(Read("ZDkey.xml.bad"), broken);  // from the first write
}

TEST_F(ProfileFileTest, OwnerOnlyFilesAreCreatedAndNarrowed) {
  ASSERT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), S_OK);
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);
  chmod(File("ZDkey.xml").c_str(), 0644);
  ASSERT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), S_OK);
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);
}

}  // namespace
