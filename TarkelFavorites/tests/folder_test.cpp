// Loading the favorites folder: one entry per shortcut file in name order,
// only regular files, unreadable values as 0; and the list as pages see it.
#include "favorites_fixture.h"

#include <registry/registry.h>
#include <zn_testing/script_call.h>

#include <sys/stat.h>

namespace {

using namespace tarkel_favorites_test;

// The files are written in a different order from the expected one, so the order must come from
// loading. It ignores case: compared by bytes, "Home" and "UPPER" would come before "a.b".
TEST_F(FavoritesTest, LoadsOneEntryPerShortcutFileInNameOrder) {
  WriteBytes(folder / "Home.llx", Shortcut(128761088, 32836352, 25000));
  WriteBytes(folder / "a.b.llx", Shortcut(1, 2, 3));
  // The extension matches in capitals too, and the title keeps its own case.
  WriteBytes(folder / "UPPER.LLX", Shortcut(4, 5, 6));
  WriteBytes(folder / "東京駅 ソ表.llx", Shortcut(-8, 9, 10));
  WriteBytes(folder / "broken.llx", "not XML at all");
  // Three cases in one file: the missing longitude gives 0, the spaces around 7 are accepted, and
  // 1e3 gives 0, not 1 or 1000.
  WriteBytes(folder / "partial.llx", "<MapShortcut><Latitude> 7 </Latitude><RealScale>1e3</RealScale></MapShortcut>");
  // Not favorites: other extensions, a folder, a named pipe.
  WriteBytes(folder / "notes.txt", Shortcut(1, 1, 1));
  // Only the last extension counts, so .llx in the middle of a name does not make a favorite.
  WriteBytes(folder / "Home.llx.bak", Shortcut(1, 1, 1));
  fs::create_directory(folder / "dir.llx");
  // Opening a pipe that has no writer normally blocks, so a loader that opened entries before
  // checking their type could hang here.
  ASSERT_EQ(mkfifo((folder / "pipe.llx").c_str(), 0600), 0);

  ASSERT_EQ(SetFolder(folder.string()), S_OK);
  EXPECT_THAT(Entries(),
              ElementsAre(Entry{u"a.b", 1, 2, 3}, Entry{u"broken", 0, 0, 0}, Entry{u"Home", 128761088, 32836352, 25000},
                          Entry{u"partial", 0, 7, 0}, Entry{u"UPPER", 4, 5, 6}, Entry{u"東京駅 ソ表", -8, 9, 10}));
}

TEST_F(FavoritesTest, FullPathKeepsItsTextAndLoadsOnlyWhenNotEmpty) {
  Bstr path;
  ASSERT_EQ(favorites->get_FullPath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(path.View(), u"");
  EXPECT_EQ(favorites->get_FullPath(nullptr), E_POINTER);

  WriteBytes(folder / "Home.llx", Shortcut(1, 2, 3));
  // The getter must return the separator as it was set, although the folder is still found and
  // loaded.
  const std::string with_separator = folder.string() + "/";
  ASSERT_EQ(SetFolder(with_separator), S_OK);
  ASSERT_EQ(favorites->get_FullPath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(path.ToUtf8(), with_separator);
  EXPECT_THAT(Titles(), ElementsAre(u"Home"));

  // An empty path is stored and leaves the list as it was.
  ASSERT_EQ(SetFolder(""), S_OK);
  ASSERT_EQ(favorites->get_FullPath(path.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(path.View(), u"");
  EXPECT_THAT(Titles(), ElementsAre(u"Home"));

  // Another folder replaces the list; one that is missing or not a folder
  // empties it.
  fs::create_directory(dir.path() / "Other");
  WriteBytes(dir.path() / "Other" / "Work.llx", Shortcut(4, 5, 6));
  // A trailing backslash is accepted like a slash; the folder would not be found if it stayed part
  // of the name.
  ASSERT_EQ(SetFolder((dir.path() / "Other").string() + "\\"), S_OK);
  EXPECT_THAT(Titles(), ElementsAre(u"Work"));
  // Setting the path succeeds even when the folder cannot be read; the emptied list is the only
  // sign of it.
  ASSERT_EQ(SetFolder((dir.path() / "Missing").string()), S_OK);
  EXPECT_THAT(Titles(), ElementsAre());
  ASSERT_EQ(SetFolder(folder.string()), S_OK);
  EXPECT_THAT(Titles(), ElementsAre(u"Home"));
  ASSERT_EQ(SetFolder((folder / "Home.llx").string()), S_OK);  // a file, not a folder
  EXPECT_THAT(Titles(), ElementsAre());
}

TEST_F(FavoritesTest, RenameChangesTheListOnly) {
  WriteBytes(folder / "Home.llx", Shortcut(1, 2, 3));
  WriteBytes(folder / "Work.llx", Shortcut(4, 5, 6));
  ASSERT_EQ(SetFolder(folder.string()), S_OK);
  EXPECT_EQ(favorites->Rename(Bstr(u"Work").Get(), Bstr(u"Office").Get()), S_OK);
  // A title that matches nothing still gives S_OK, so callers cannot tell from the result whether
  // an entry was renamed.
  EXPECT_EQ(favorites->Rename(Bstr(u"home").Get(), Bstr(u"x").Get()), S_OK);  // titles match exactly
  EXPECT_EQ(favorites->Rename(Bstr(u"Nowhere").Get(), Bstr(u"x").Get()), S_OK);
  EXPECT_THAT(Titles(), ElementsAre(u"Home", u"Office"));
  // The file stays Work.llx, so loading the folder again would bring the old title back.
  EXPECT_THAT(Files(), ElementsAre("Home.llx", "Work.llx"));
  EXPECT_THAT(frame->calls(), ElementsAre());
}

TEST_F(FavoritesTest, PositionsAreTheLiveList) {
  com::ComPtr<IPositionCollection> first, second;
  ASSERT_EQ(favorites->GetPositions(first.GetAddressOf()), S_OK);
  ASSERT_EQ(favorites->GetPositions(second.GetAddressOf()), S_OK);
  // Both pointers are still held here, so equal addresses mean one shared collection, not memory
  // used twice.
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(favorites->GetPositions(nullptr), E_POINTER);
}

TEST_F(FavoritesTest, AnswersOnlyTheNotificationsItHandles) {
  EXPECT_EQ(listener->ChangedPosition(1, 2), E_NOTIMPL);
  EXPECT_EQ(listener->OnAddHistory(1, 2, 3, nullptr), E_NOTIMPL);
  EXPECT_EQ(listener->OnUpdateFavorite(), E_NOTIMPL);
  EXPECT_EQ(listener->OnNavigate(nullptr), E_NOTIMPL);
}

// Does not use the fixture, whose SetUp requires that the favorites can be created.
TEST(FavoritesCreation, FailsWhenThePositionListCannotBeCreated) {
  zn_testing::ScopedRegistryRoot root(true);
  ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, ("CLSID\\" + com::FormatGuid(CLSID_PositionCollection)).c_str()),
            ERROR_SUCCESS);
  com::ComPtr<IMapFavorites> favorites;
  // The favorites class is still registered; the error comes from the list it needs, and creation
  // passes it on instead of returning an object without a list.
  EXPECT_EQ(com::CreateInstance(CLSID_TarkelMapFavorites, &favorites), REGDB_E_CLASSNOTREG);
}

TEST_F(FavoritesTest, PagesReachTheFavoritesByName) {
  WriteBytes(folder / "Home.llx", Shortcut(1, 2, 3));
  // Both the plain and the numbered program identifier must lead to the same class.
  for (const char16_t* progid : {u"Vlr.ZendraNet.App.TarkelFavorites", u"Vlr.ZendraNet.App.TarkelFavorites.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TarkelMapFavorites);
    com::ComPtr<IDispatch> disp;
    ASSERT_EQ(com::CreateInstance(clsid, &disp), S_OK);
    zn_testing::ScriptObject page(disp);
    std::u16string path(Bstr::FromUtf8(folder.string()).View());
    EXPECT_EQ(page.Put(u"FullPath", path.c_str()), S_OK);
    // Written as FullPath and read as fullpath, because names are looked up without regard to
    // case.
    EXPECT_EQ(page.Get(u"fullpath").value.AsText(), path);
    zn_testing::ScriptObject positions(page.Call(u"GetPositions").value.AsObject());
    EXPECT_EQ(positions.Get(u"Count").value.AsInt(), 1);
    // The file is left alone, so the second pass of the loop finds "Home" again in the same
    // folder.
    EXPECT_EQ(page.Call(u"Rename", {u"Home", u"Office"}).hr, S_OK);
    // The collection was fetched before the rename and shows the new title without being fetched
    // again.
    EXPECT_EQ(zn_testing::ScriptObject(positions.Get(u"Item", {1}).value.AsObject()).Get(u"Title").value.AsText(),
              u"Office");
  }
}

}  // namespace
