// Reading and writing elements of profile files: creation of missing files,
// groups and roots, the foreign-root refusal, unreadable files kept, failed
// writes leaving the file as it was, and what the key file writer may touch.
#include "profile_file.h"

#include "profile_fixture.h"

#include <iterator>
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

// Every file that does not load is kept under a name of its own before
// anything is written: one that is broken, and one that is well-formed but
// beyond what a settings file may hold (which reads as missing values).
TEST_F(ProfileFileTest, KeepsEveryUnreadableFileBesideTheNewOne) {
  std::string deep = "<Skin>Blue</Skin>";
  for (int i = 0; i < 16; ++i) deep = "<ObjectCollection>" + deep + "</ObjectCollection>";
  const std::string large =
      "<ObjectCollection><Skin>Blue</Skin><Palette>" + std::string(256 * 1024, 'x') + "</Palette></ObjectCollection>";
  std::string attributes = "<ObjectCollection><Skin";
  for (int i = 0; i < 17; ++i) attributes += " a" + std::to_string(i) + "=''";
  attributes += ">Blue</Skin></ObjectCollection>";
  const std::string unreadable[] = {"<ObjectCollection><Skin>Blue</Sk", deep, large, attributes};
  std::vector<std::string> kept;
  for (const std::string& bytes : unreadable) {
    Write("ZenNet.xml", bytes);
    EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/Skin"), std::nullopt);
    ASSERT_EQ(WriteOne("ZenNet.xml", "/ObjectCollection/Palette", u"Night"), S_OK);
    EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/Palette"), u"Night");
    EXPECT_EQ(ReadOne("ZenNet.xml", "/ObjectCollection/Skin"), std::nullopt);
    kept.push_back(Read(kept.empty() ? "ZenNet.xml.bad" : "ZenNet.xml.bad." + std::to_string(kept.size())));
  }
  EXPECT_EQ(kept, std::vector<std::string>(std::begin(unreadable), std::end(unreadable)));

  // A read-only unreadable file is neither renamed nor replaced.
  const std::string broken = unreadable[0];
  Write("ZDkey.xml", broken);
  chmod(File("ZDkey.xml").c_str(), 0400);
  EXPECT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), E_FAIL);
  EXPECT_EQ(Read("ZDkey.xml"), broken);
  EXPECT_FALSE(std::filesystem::exists(File("ZDkey.xml.bad")));
}

// What the key file writer changes is the file it opened itself: the kept
// copy of a broken key file is the owner's only, as the key file is, and a
// symbolic link or a FIFO at its name is refused without touching what it
// leads to or waiting for a writer.
TEST_F(ProfileFileTest, KeyFileWriterChangesOnlyItsOwnFile) {
  const std::string broken = "<Rivurudevate><Secretcode>x</Secr";
  Write("ZDkey.xml", broken);
  chmod(File("ZDkey.xml").c_str(), 0644);
  ASSERT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), S_OK);
  EXPECT_EQ(Read("ZDkey.xml.bad"), broken);
  EXPECT_EQ(Mode("ZDkey.xml.bad"), 0600u);
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);

  Write("elsewhere.xml", "<Rivurudevate/>");
  chmod(File("elsewhere.xml").c_str(), 0644);
  std::filesystem::remove(File("ZDkey.xml"));
  std::filesystem::create_symlink(File("elsewhere.xml"), File("ZDkey.xml"));
  EXPECT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), E_FAIL);
  EXPECT_EQ(Mode("elsewhere.xml"), 0644u);
  EXPECT_EQ(Read("elsewhere.xml"), "<Rivurudevate/>");
  EXPECT_TRUE(std::filesystem::is_symlink(File("ZDkey.xml")));

  for (FileAccess access : {FileAccess::kUsual, FileAccess::kOwnerOnly}) {
    std::filesystem::remove(File("ZDkey.xml"));
    ASSERT_EQ(mkfifo(File("ZDkey.xml").c_str(), 0644), 0);
    EXPECT_EQ(ReadOne("ZDkey.xml", "/Rivurudevate/Secretcode"), std::nullopt);
    EXPECT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", access), E_FAIL);
    EXPECT_EQ(Mode("ZDkey.xml"), 0644u);
  }
}

TEST_F(ProfileFileTest, OwnerOnlyFilesAreCreatedAndNarrowed) {
  ASSERT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), S_OK);
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);
  chmod(File("ZDkey.xml").c_str(), 0644);
  ASSERT_EQ(WriteOne("ZDkey.xml", "/Rivurudevate/Secretcode", u"", FileAccess::kOwnerOnly), S_OK);
  EXPECT_EQ(Mode("ZDkey.xml"), 0600u);
}

}  // namespace
