// The frame's favorite commands: files are written, renamed and deleted,
// the list follows, and the frame hears UpdateFavorite after each change.
// Refusals leave files, list and frame alone.
#include "favorites_fixture.h"

#include <registry/registry.h>

#include <kernel/file.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

namespace {

using namespace tarkel_favorites_test;

struct FavoriteCommandsTest : FavoritesTest {
  void SetUp() override {
    FavoritesTest::SetUp();
    WriteBytes(folder / "Work.llx", Shortcut(4, 5, 6));
    Open();
  }
  HRESULT Add(std::u16string_view title, LONG x = 128761088, LONG y = 32836352, LONG scale = 25000) {
    return listener->OnAddFavorite(x, y, scale, Bstr(title).Get());
  }
  HRESULT RenameFavorite(std::u16string_view from, std::u16string_view to) {
    return listener->OnRenameFavorite(Bstr(from).Get(), Bstr(to).Get());
  }
  HRESULT Remove(std::u16string_view title) { return listener->OnRemoveFavorite(Bstr(title).Get()); }
};

TEST_F(FavoriteCommandsTest, AddWritesTheShortcutAndAppendsTheEntry) {
  ASSERT_EQ(Add(u"Home"), S_OK);
  EXPECT_EQ(map_shortcut::Read(File(u"Home").string()), (map_shortcut::Fields{128761088, 32836352, 25000}));
  EXPECT_THAT(Entries(), ElementsAre(Entry{u"Work", 4, 5, 6}, Entry{u"Home", 128761088, 32836352, 25000}));
  EXPECT_THAT(frame->calls(), ElementsAre("UpdateFavorite()"));

  // Through the frame's command, as pages send it.
  frame->ClearCalls();
  EXPECT_EQ(frame->AddFavorite(-1, 0, 2147483647, Bstr(u"東京駅 ソ表").Get()), S_OK);
  EXPECT_THAT(frame->calls(), ElementsAre("AddFavorite(-1, 0, 2147483647, \"東京駅 ソ表\")", "UpdateFavorite()"));
  EXPECT_EQ(map_shortcut::Read(File(u"東京駅 ソ表").string()), (map_shortcut::Fields{-1, 0, 2147483647}));
  EXPECT_THAT(Files(), ElementsAre("Home.llx", "Work.llx", "東京駅 ソ表.llx"));
}

TEST_F(FavoriteCommandsTest, AddRefusesATitleWhoseFileExists) {
  WriteBytes(folder / "Home.llx", "theirs");
  fs::create_directory(folder / "Dir.llx");
  EXPECT_EQ(Add(u"Home"), S_FALSE);
  EXPECT_EQ(Add(u"Dir"), S_FALSE);
  EXPECT_EQ(Add(u"Work"), S_FALSE);
  std::ifstream in(folder / "Home.llx");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
  EXPECT_THAT(Titles(), ElementsAre(u"Work"));
  EXPECT_THAT(frame->calls(), ElementsAre());
}

TEST_F(FavoriteCommandsTest, TitlesThatAreNotPlainFileNamesAreRefusedByEveryCommand) {
  const size_t room = MAX_PATH - 1 - (folder.string() + "/.llx").size();
  const std::u16string refused[] = {u"a\\b",     u"a/b",     u"c:d",
                                    u"..\\Work", u"../Work", std::u16string(u"Work\0x", 6),
                                    u"",         u"\xD800",  std::u16string(room + 1, u'a')};
  for (const std::u16string& title : refused) {
    SCOPED_TRACE(Bstr(title).ToUtf8());
    EXPECT_EQ(Add(title), S_FALSE);
    EXPECT_EQ(RenameFavorite(u"Work", title), S_FALSE);
    EXPECT_EQ(RenameFavorite(title, u"Other"), S_FALSE);
    EXPECT_EQ(Remove(title), S_FALSE);
  }
  EXPECT_THAT(Files(), ElementsAre("Work.llx"));
  EXPECT_THAT(Titles(), ElementsAre(u"Work"));
  EXPECT_THAT(frame->calls(), ElementsAre());
  // The longest title that fits is taken whole.
  EXPECT_EQ(Add(std::u16string(room, u'a')), S_OK);
  EXPECT_EQ(Remove(std::u16string(room, u'a')), S_OK);
}

// Characters whose Japanese code page form ends in the backslash byte are
// ordinary characters of a title.
TEST_F(FavoriteCommandsTest, JapaneseTitlesGoThroughAllCommands) {
  EXPECT_EQ(Add(u"ソ"), S_OK);
  EXPECT_EQ(RenameFavorite(u"ソ", u"表示能力￥"), S_OK);
  EXPECT_THAT(Files(), ElementsAre("Work.llx", "表示能力￥.llx"));
  EXPECT_EQ(Remove(u"表示能力￥"), S_OK);
  EXPECT_THAT(Files(), ElementsAre("Work.llx"));
  EXPECT_THAT(Titles(), ElementsAre(u"Work"));
}

TEST_F(FavoriteCommandsTest, RenameMovesTheFileAndTheEntry) {
  EXPECT_EQ(RenameFavorite(u"Work", u"Office"), S_OK);
  EXPECT_THAT(Files(), ElementsAre("Office.llx"));
  EXPECT_EQ(map_shortcut::Read(File(u"Office").string()), (map_shortcut::Fields{4, 5, 6}));
  EXPECT_THAT(Entries(), ElementsAre(Entry{u"Office", 4, 5, 6}));
  EXPECT_THAT(frame->calls(), ElementsAre("UpdateFavorite()"));
  // Names differ in letter case on this file system, so both may exist.
  EXPECT_EQ(RenameFavorite(u"Office", u"office"), S_OK);
  EXPECT_THAT(Titles(), ElementsAre(u"office"));
}

TEST_F(FavoriteCommandsTest, RenameRefusals) {
  WriteBytes(folder / "Home.llx", Shortcut(1, 2, 3));
  WriteBytes(folder / "Locked.llx", Shortcut(1, 2, 3));
  ASSERT_TRUE(SetFileAttributes(File(u"Locked").c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(folder / "Dir.llx");
  ASSERT_EQ(SetFolder(folder.string()), S_OK);
  struct Case {
    const char16_t* from;
    const char16_t* to;
  };
  for (const Case& c : {Case{u"Work", u"Home"}, Case{u"Work", u"Work"}, Case{u"Work", u"Dir"},
                        Case{u"Missing", u"Other"}, Case{u"Locked", u"Other"}, Case{u"Dir", u"Other"}}) {
    SCOPED_TRACE(Bstr(c.from).ToUtf8() + " -> " + Bstr(c.to).ToUtf8());
    EXPECT_EQ(RenameFavorite(c.from, c.to), S_FALSE);
  }
  EXPECT_THAT(Files(), ElementsAre("Dir.llx", "Home.llx", "Locked.llx", "Work.llx"));
  EXPECT_THAT(Titles(), ElementsAre(u"Home", u"Locked", u"Work"));
  EXPECT_THAT(frame->calls(), ElementsAre());
}

TEST_F(FavoriteCommandsTest, HiddenFilesAreLeftAlone) {
  WriteBytes(folder / "Secret.llx", Shortcut(1, 2, 3));
  if (!SetFileAttributes(File(u"Secret").c_str(), FILE_ATTRIBUTE_HIDDEN)) {
    GTEST_SKIP() << "this file system keeps no extended attributes";
  }
  EXPECT_EQ(RenameFavorite(u"Secret", u"Open"), S_FALSE);
  EXPECT_EQ(Remove(u"Secret"), S_FALSE);
  EXPECT_THAT(Files(), ElementsAre("Secret.llx", "Work.llx"));
}

TEST_F(FavoriteCommandsTest, RemoveDeletesTheFileAndTheEntry) {
  EXPECT_EQ(Remove(u"Work"), S_OK);
  EXPECT_THAT(Files(), ElementsAre());
  EXPECT_THAT(Titles(), ElementsAre());
  EXPECT_THAT(frame->calls(), ElementsAre("UpdateFavorite()"));

  // No file: refused. A file with no entry: deleted, and still announced.
  frame->ClearCalls();
  EXPECT_EQ(Remove(u"Work"), S_FALSE);
  WriteBytes(folder / "Late.llx", Shortcut(1, 2, 3));
  EXPECT_EQ(Remove(u"Late"), S_OK);
  EXPECT_THAT(Files(), ElementsAre());
  EXPECT_THAT(frame->calls(), ElementsAre("UpdateFavorite()"));
}

TEST_F(FavoriteCommandsTest, RemoveRefusesReadOnlyFilesAndFolders) {
  ASSERT_TRUE(SetFileAttributes(File(u"Work").c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(folder / "Dir.llx");
  EXPECT_EQ(Remove(u"Work"), S_FALSE);
  EXPECT_EQ(Remove(u"Dir"), S_FALSE);
  EXPECT_THAT(Files(), ElementsAre("Dir.llx", "Work.llx"));
  EXPECT_THAT(Titles(), ElementsAre(u"Work"));
  EXPECT_THAT(frame->calls(), ElementsAre());
}

TEST_F(FavoriteCommandsTest, WithoutTheFrameCommandsTheChangeIsMadeButReportedAsFailed) {
  frame->OfferApplicationCommand(false);
  EXPECT_EQ(Add(u"Home"), E_FAIL);
  EXPECT_EQ(RenameFavorite(u"Home", u"House"), E_FAIL);
  EXPECT_EQ(Remove(u"Work"), E_FAIL);
  EXPECT_THAT(Files(), ElementsAre("House.llx"));
  EXPECT_THAT(Titles(), ElementsAre(u"House"));
}

TEST_F(FavoritesTest, WithoutAFolderNothingIsWritten) {
  ASSERT_EQ(SiteOnFrame(), S_OK);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);  // a relative path would land here
  EXPECT_EQ(listener->OnAddFavorite(1, 2, 3, Bstr(u"Home").Get()), S_FALSE);
  fs::current_path(previous);
  EXPECT_THAT(Files(), ElementsAre());
  EXPECT_THAT(frame->calls(), ElementsAre());
}

constexpr uid_t kNobody = 65534;

// Gives the user a registry of its own for the life of the object: a copy of
// the build tree's, which is readable by its owner only.
struct RegistryOwnedBy {
  zn_testing::ScopedRegistryRoot root{true};
  explicit RegistryOwnedBy(uid_t user) {
    if (lchown(root.path().c_str(), user, user) != 0) ADD_FAILURE() << "cannot hand the registry over";
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
      if (lchown(entry.path().c_str(), user, user) != 0) ADD_FAILURE() << "cannot hand " << entry.path() << " over";
  }
};

// Runs `body` in a forked child that cannot write the favorites folder: the
// folder is read-only, and a privileged test (a privileged user writes
// anyway) drops to another user in the child first, with a registry that
// user can read. Returns what the child reported, or a line saying why it
// could not.
std::string InChildThatCannotWrite(const fs::path& root, const fs::path& folder,
                                   const std::function<std::string()>& body) {
  std::optional<RegistryOwnedBy> registry;
  if (geteuid() == 0) registry.emplace(kNobody);
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    const std::string text = access(folder.c_str(), W_OK) == 0 ? "the folder is writable" : body();
    _exit(write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  fs::permissions(folder, fs::perms::owner_all);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (the child did not finish)";
  return text;
}

TEST_F(FavoriteCommandsTest, FailedWritesLeaveTheListAlone) {
  const std::string report = InChildThatCannotWrite(dir.path(), folder, [&] {
    std::ostringstream out;
    out << std::hex << Add(u"Home") << " " << RenameFavorite(u"Work", u"Office") << " " << Remove(u"Work");
    for (const std::u16string& title : Titles()) out << " " << Bstr(title).ToUtf8();
    out << " calls " << frame->calls().size();
    return out.str();
  });
  EXPECT_EQ(report, "80004005 80004005 80004005 Work calls 0");
  EXPECT_THAT(Files(), ElementsAre("Work.llx"));
}

// The listing and the commands agree on which file a title names: every
// listed title is renamed and removed by its own file, one listed through an
// upper-case extension gets no second file, and names the commands would
// refuse are not listed at all.
TEST_F(FavoritesTest, ListedTitlesGoThroughEveryCommand) {
  const size_t room = MAX_PATH - 1 - (folder.string() + "/.llx").size();
  const std::string longest(room, 'b');
  for (const std::string& name : {std::string("Home.LLX"), std::string("Mixed.lLx"), longest + ".LLX",
                                  std::string("c:d.llx"), std::string(room + 1, 'a') + ".llx", std::string(".llx")})
    WriteBytes(folder / name, Shortcut(1, 2, 3));
  Open();
  const std::u16string listed[] = {std::u16string(longest.begin(), longest.end()), u"Home", u"Mixed"};
  EXPECT_THAT(Titles(), ElementsAre(listed[0], listed[1], listed[2]));
  for (const std::u16string& title : listed) {
    SCOPED_TRACE(Bstr(title).ToUtf8());
    EXPECT_EQ(listener->OnAddFavorite(4, 5, 6, Bstr(title).Get()), S_FALSE);
    EXPECT_EQ(listener->OnRenameFavorite(Bstr(title).Get(), Bstr(u"Renamed").Get()), S_OK);
    EXPECT_EQ(listener->OnRenameFavorite(Bstr(u"Renamed").Get(), Bstr(title).Get()), S_OK);
    EXPECT_EQ(listener->OnRemoveFavorite(Bstr(title).Get()), S_OK);
  }
  EXPECT_THAT(Titles(), ElementsAre());
  EXPECT_THAT(Files(), ElementsAre(".llx", std::string(room + 1, 'a') + ".llx", "c:d.llx"));
}

}  // namespace
