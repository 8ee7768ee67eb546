// Creating the user's folders from the installed defaults.
#include "user_folder.h"
#include "fixture.h"

#include <zn_testing/oracle.h>

#include <sys/stat.h>
#include <fstream>

namespace product_info_test {
namespace {

namespace fs = std::filesystem;
using tarkel_product_info::UserFolder;

// The texts of one UserFolder object, taken together so that a test can compare two starts.
struct Paths {
  std::string base, favorites, settings, palettes, data, skin;
};

// Stands for one program start: a new object is constructed and every folder is read once. S_OK is
// expected even when folders cannot be made; such a folder shows up as empty text. The
// initialisers must keep the order of the members of Paths.
Paths Create() {
  auto folder = com::Make<UserFolder>();
  EXPECT_EQ(folder->FinalConstruct(), S_OK);
  return {Text(*folder, &UserFolder::get_BaseFolder),     Text(*folder, &UserFolder::get_FavoritesFolder),
          Text(*folder, &UserFolder::get_SettingsFolder), Text(*folder, &UserFolder::get_PalettesFolder),
          Text(*folder, &UserFolder::get_DataFolder),     Text(*folder, &UserFolder::get_SkinFolder)};
}

// The permissions in octal as stat prints them, newline included, such as "700\n".
std::string Mode(const fs::path& path) { return zn_testing::RunCommand("stat -c %a '" + path.string() + "'"); }

// What `diff -r` says about two trees, with its exit status.
std::string Diff(const fs::path& a, const fs::path& b) {
  // diff prints nothing for equal trees, so the result is then exactly "status 0\n". Any
  // difference adds text and changes the status.
  return zn_testing::RunCommand("diff -r '" + a.string() + "' '" + b.string() + "'; echo status $?");
}

// Entries of `folder` left by a fill that did not finish.
std::vector<std::string> Leftovers(const fs::path& folder) {
  // Looks only at the direct entries of `folder`. A folder that does not exist gives an empty
  // list, so callers need not check for it first.
  std::vector<std::string> names;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().find(".partial-") != std::string::npos)
        names.push_back(entry.path().filename().string());
  return names;
}

class UserFolders : public InstalledRoot {};

TEST_F(UserFolders, FirstStartCopiesTheDefaultsIntoPrivateWritableFolders) {
  // Makes one default read-only, to show below that its copy can still be written by the user.
  fs::permissions(defaults() / "Settings" / "ZenNet.xml",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::ofstream(defaults() / "Palettes" / "Standard.plx") << "<colors/>\n";

  const Paths paths = Create();
  EXPECT_EQ(paths.base, user().string());
  EXPECT_EQ(paths.favorites, (user() / "Favorites").string());
  EXPECT_EQ(paths.settings, (user() / "Settings").string());
  EXPECT_EQ(paths.palettes, (user() / "Palettes").string());
  EXPECT_EQ(paths.data, (user() / "Data").string());
  EXPECT_EQ(paths.skin, (install() / "Skin").string());

  // Compares whole trees, so a missing, extra or changed file anywhere below the base fails the
  // test.
  EXPECT_EQ(Diff(defaults(), user()), "status 0\n");
  EXPECT_TRUE(fs::is_directory(user() / "Data"));
  for (const char* folder : {"", "Favorites", "Settings", "Palettes", "Data"})
    EXPECT_EQ(Mode(user() / folder), "700\n") << folder;
  EXPECT_EQ(Mode(user() / "Settings" / "ZenNet.xml"), "644\n");  // the default was read-only
  // Remains are looked for both beside the user's folder and inside it.
  EXPECT_TRUE(Leftovers(docs()).empty());
  EXPECT_TRUE(Leftovers(user()).empty());

  // A later start leaves the user's own changes alone.
  std::ofstream(user() / "Settings" / "ZenNet.xml") << "<ObjectCollection><Skin>Mine</Skin></ObjectCollection>";
  // Its folder still exists, so the deleted file must not come back: defaults are copied for a
  // missing folder, not for a missing file.
  fs::remove(user() / "Favorites" / "東京駅.llx");
  EXPECT_EQ(Create().settings, paths.settings);
  EXPECT_FALSE(fs::exists(user() / "Favorites" / "東京駅.llx"));
  EXPECT_NE(Diff(defaults() / "Settings", user() / "Settings"), "status 0\n");
}

TEST_F(UserFolders, ADeletedSubfolderIsRecreatedFromItsDefaults) {
  std::ofstream(defaults() / "Palettes" / "Standard.plx") << "<colors/>\n";
  Create();
  // Written after the first start, so it survives the second one only if the existing Settings
  // folder is left alone while Palettes is filled again.
  std::ofstream(user() / "Settings" / "ZDkey.xml") << "<Rivurudevate/>";
  fs::remove_all(user() / "Palettes");

  const Paths paths = Create();
  EXPECT_EQ(paths.palettes, (user() / "Palettes").string());
  EXPECT_EQ(Diff(defaults() / "Palettes", user() / "Palettes"), "status 0\n");
  EXPECT_TRUE(fs::exists(user() / "Settings" / "ZDkey.xml"));
  EXPECT_TRUE(Leftovers(user()).empty());
}

TEST_F(UserFolders, OnlyRegularFilesAreCopied) {
  // Adds three entries that must be skipped: a directory, a pipe and a link to a directory.
  // Opening the pipe for reading would block for lack of a writer, so the copy has to test the
  // type of an entry before opening it.
  fs::create_directories(defaults() / "Favorites" / "nested");
  std::ofstream(defaults() / "Favorites" / "nested" / "inner.llx") << "x";
  ASSERT_EQ(mkfifo((defaults() / "Favorites" / "pipe").c_str(), 0644), 0);
  fs::create_directory_symlink(defaults() / "Settings", defaults() / "Favorites" / "link");

  const Paths paths = Create();
  EXPECT_EQ(paths.favorites, (user() / "Favorites").string());
  std::vector<std::string> copied;
  for (const auto& entry : fs::directory_iterator(user() / "Favorites"))
    copied.push_back(entry.path().filename().string());
  // A directory iterator has no fixed order, so the names are sorted by their bytes to match the
  // list below.
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"大阪駅.llx", "東京駅.llx"}));
}

TEST_F(UserFolders, AMissingDefaultsFolderLeavesNothingHalfMade) {
  // The base is made whole or not at all: one missing default folder is enough to leave every path
  // empty and no user folder behind.
  fs::remove_all(defaults() / "Data");
  const Paths first = Create();  // the whole base fails
  EXPECT_EQ(first.base, "");
  EXPECT_EQ(first.settings, "");
  EXPECT_EQ(first.data, "");
  EXPECT_FALSE(fs::exists(user()));
  EXPECT_TRUE(Leftovers(docs()).empty());

  // Once the base exists, each subfolder succeeds or fails alone: Favorites is filled and returned
  // although Data cannot be.
  fs::create_directories(user() / "Settings");  // an existing base: only Data fails
  const Paths second = Create();
  EXPECT_EQ(second.base, user().string());
  EXPECT_EQ(second.favorites, (user() / "Favorites").string());
  EXPECT_EQ(second.data, "");
  EXPECT_FALSE(fs::exists(user() / "Data"));
  EXPECT_TRUE(Leftovers(user()).empty());
}

TEST_F(UserFolders, AFileInPlaceOfAFolderIsNotAFolder) {
  fs::create_directories(user());
  // A file occupying the name must not be replaced or reported as a folder, and it must not keep
  // the other subfolders from being made.
  std::ofstream(user() / "Settings") << "not a folder";
  const Paths paths = Create();
  EXPECT_EQ(paths.settings, "");
  EXPECT_EQ(paths.palettes, (user() / "Palettes").string());
  EXPECT_TRUE(fs::is_regular_file(user() / "Settings"));

  // The same rule for the base itself.
  fs::remove_all(user());
  std::ofstream(user()) << "not a folder either";
  EXPECT_EQ(Create().base, "");
  EXPECT_TRUE(fs::is_regular_file(user()));
}

TEST_F(UserFolders, WithoutAnInstallRootNothingCanBeFilled) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Velmora Corporation\\ZendraNet\\1.0\\InstallRoot", 0, KEY_WRITE,
                         &key),
            ERROR_SUCCESS);
  // Removes only the path and keeps its key. The skin folder lies under the install root, so it
  // becomes empty together with the user's folders.
  ASSERT_EQ(RegDeleteValue(key, "Path"), ERROR_SUCCESS);
  RegCloseKey(key);
  const Paths paths = Create();
  EXPECT_EQ(paths.base, "");
  EXPECT_EQ(paths.skin, "");
  EXPECT_FALSE(fs::exists(user()));
}

TEST_F(UserFolders, PutsAreIgnoredAndNullOutputsRefused) {
  auto folder = com::Make<UserFolder>();
  ASSERT_EQ(folder->FinalConstruct(), S_OK);
  // The test owns this string and frees it before the reads below, so the getters must not depend
  // on it.
  BSTR other = SysAllocString(u"/elsewhere");
  EXPECT_EQ(folder->put_SettingsFolder(other), S_OK);
  // Null is accepted because a put does nothing with its argument; only null output pointers are
  // errors.
  EXPECT_EQ(folder->put_BaseFolder(nullptr), S_OK);
  SysFreeString(other);
  EXPECT_EQ(Text(*folder, &UserFolder::get_SettingsFolder), (user() / "Settings").string());
  EXPECT_EQ(Text(*folder, &UserFolder::get_BaseFolder), user().string());
  EXPECT_EQ(folder->get_DataFolder(nullptr), E_POINTER);
}

}  // namespace
}  // namespace product_info_test
