/*
 * Runs whole operations through SHFileOperationA on real files in a temporary folder and compares
 * the disk, the result code and the aborted flag with what is expected. Message boxes are replaced
 * by a hook that gives a fixed answer and records the text, so no test waits for a user. Most runs
 * use quiet flags; those that check questions, errors or progress leave the matching flag out. The
 * reader of the name lists is also tested directly, on raw bytes.
 */
#include <fileop/file_operation.h>

#include "../src/name_list.h"

#include <kernel/error.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/input.h>
#include <user/queue.h>
#include <user/window.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(NameList, ReadsUpToTheDoubleZero) {
  struct Case {
    std::string bytes;
    std::optional<std::vector<std::string>> names;
  };
  // The lengths are given explicitly because a string built from a literal alone would stop at its
  // first zero. "a\0\0tail" shows that bytes behind the double zero are ignored, and a lone zero
  // is an empty list.
  const Case cases[] = {
      {std::string("a\0b c\0\0", 7), std::vector<std::string>{"a", "b c"}},
      {std::string("\0", 1), std::vector<std::string>{}},
      {std::string("a\0\0tail", 7), std::vector<std::string>{"a"}},
      {std::string("a\0b", 3), std::nullopt},  // the list does not end inside its bytes
      {std::string("ab", 2), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fileop::ReadNameList(c.bytes.data(), c.bytes.size()), c.names) << c.bytes;
  EXPECT_EQ(fileop::ReadNameList(nullptr, 10), std::vector<std::string>{});
}

// Answers the questions of the operations under test, and records them.
class Questions {
 public:
  // Installs a hook that captures this object, so it must outlive the operation under test, and
  // only one can be active at a time.
  explicit Questions(int answer) : answer_(answer) {
    user::SetMessageBoxHookForTesting([this](HWND, std::u16string_view text, std::u16string_view, UINT type) {
      asked.emplace_back(text);
      types.push_back(type);
      // Runs while the operation waits for its answer, which lets a test act in the middle of it.
      if (on_ask) on_ask();
      // An error box has only an OK button, so the chosen answer applies to real questions alone.
      return (type & MB_TYPEMASK) == MB_OK ? IDOK : answer_;
    });
  }
  // Removes the hook, which would otherwise call into a destroyed object.
  ~Questions() { user::SetMessageBoxHookForTesting(nullptr); }
  std::vector<std::u16string> asked;
  std::vector<UINT> types;
  std::function<void()> on_ask;

 private:
  int answer_;
};

// Gives each test its own temporary folder. Names passed to the helpers are relative to it, and At
// makes them full paths.
class FileOperation : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir_.path() / name).string(); }

  void Write(const std::string& name, const std::string& text) {
    // The parent folders are made on the way, so a test can name a deep file directly.
    fs::create_directories(fs::path(At(name)).parent_path());
    std::ofstream(At(name)) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(At(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void MakeTree() {
    Write("src/a.txt", "A");
    Write("src/sub/b.txt", "B");
    // Includes a zero byte, so a copy that treated contents as text would be caught.
    Write("src/sub/deep/c.bin", std::string("\0\1\2", 3));
  }
  // Both trees hold the same names and bytes, by the system's own diff.
  bool SameTree(const std::string& left, const std::string& right) const {
    // The paths go through the shell in single quotes, so they must not contain one.
    const std::string command = "diff -r '" + At(left) + "' '" + At(right) + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  static std::string List(std::initializer_list<std::string> names) {
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    // Each name already ends in a zero; this adds the second one that ends the list.
    return list + '\0';
  }
  int Run(UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags, BOOL* aborted = nullptr,
          HWND owner = 0) {
    // An empty target string is passed as null, which is what a delete gives. The title "テスト" also
    // serves to find the progress window later.
    SHFILEOPSTRUCTA operation{owner, function, from.c_str(), to.empty() ? nullptr : to.c_str(),
                              flags, FALSE,    nullptr,      "テスト"};
    const int result = SHFileOperationA(&operation);
    // The flag is copied out because the structure is gone once this returns.
    if (aborted) *aborted = operation.fAnyOperationsAborted;
    return result;
  }

  // No progress, no questions and no error boxes, so a run depends on its lists and the remaining
  // flags alone.
  static constexpr FILEOP_FLAGS kQuiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  zn_testing::TempDir dir_;
};

// The steps build on each other: the first copy creates the folder that the second one then copies
// into.
TEST_F(FileOperation, CopiesTreesAndListsWhereTheTargetsSay) {
  MakeTree();
  // One source to a new name: the copy takes that name.
  EXPECT_EQ(Run(FO_COPY, List({At("src")}), List({At("copy")}), kQuiet), 0);
  EXPECT_TRUE(SameTree("src", "copy"));
  // Into an existing folder: under its own name.
  EXPECT_EQ(Run(FO_COPY, List({At("src")}), List({At("copy")}), kQuiet), 0);
  // The same call as before lands one level deeper, because "copy" now exists as a folder.
  EXPECT_TRUE(SameTree("src", "copy/src"));
  // Several sources: the target is a folder, made with its parents.
  EXPECT_EQ(Run(FO_COPY, List({At("src/a.txt"), At("src/sub")}), List({At("new/inner")}), kQuiet), 0);
  EXPECT_EQ(Read("new/inner/a.txt"), "A");
  EXPECT_TRUE(SameTree("src/sub", "new/inner/sub"));
  // A wildcard with files only.
  EXPECT_EQ(Run(FO_COPY, List({At("src/*")}), List({At("files")}), kQuiet | FOF_FILESONLY), 0);
  EXPECT_EQ(Read("files/a.txt"), "A");
  // Named by a wildcard, the subfolder is left out; named outright it would be copied.
  EXPECT_FALSE(fs::exists(At("files/sub")));
  // Paired targets.
  EXPECT_EQ(Run(FO_COPY, List({At("src/a.txt"), At("src/sub/b.txt")}), List({At("p/one"), At("p/two")}),
                kQuiet | FOF_MULTIDESTFILES),
            0);
  EXPECT_EQ(Read("p/one"), "A");
  EXPECT_EQ(Read("p/two"), "B");
  // Two sources with one paired target do not match up, so the plan is refused before a file is
  // written.
  EXPECT_EQ(
      Run(FO_COPY, List({At("src/a.txt"), At("src/sub/b.txt")}), List({At("p/only")}), kQuiet | FOF_MULTIDESTFILES),
      ERROR_INVALID_PARAMETER);
}

TEST_F(FileOperation, ExistingTargetsFollowTheAnswer) {
  struct Case {
    // In the rows that should ask nothing the answer is IDCANCEL, so an unexpected question would
    // end the run as cancelled and fail the row.
    const char* name;
    FILEOP_FLAGS flags;
    int answer;
    int result;
    BOOL aborted;
    const char* target_after;
    bool renamed_copy;
  };
  const Case cases[] = {
      {"no questions", FOF_SILENT | FOF_NOCONFIRMATION, IDCANCEL, 0, FALSE, "new", false},
      {"yes", FOF_SILENT, IDYES, 0, FALSE, "new", false},
      {"no", FOF_SILENT, IDNO, 0, FALSE, "old", false},
      {"cancel", FOF_SILENT, IDCANCEL, ERROR_CANCELLED, TRUE, "old", false},
      {"a new name", FOF_SILENT | FOF_RENAMEONCOLLISION, IDCANCEL, 0, FALSE, "old", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written anew for each row, since the row before may have replaced the target.
    Write("from/t.txt", "new");
    Write("to/t.txt", "old");
    Questions questions(c.answer);
    BOOL aborted = FALSE;
    EXPECT_EQ(Run(FO_COPY, List({At("from/t.txt")}), List({At("to")}), c.flags, &aborted), c.result);
    EXPECT_EQ(aborted, c.aborted);
    EXPECT_EQ(Read("to/t.txt"), c.target_after);
    // The free name puts its number before the extension, starting at 2.
    EXPECT_EQ(fs::exists(At("to/t (2).txt")), c.renamed_copy);
    EXPECT_EQ(questions.asked.size(), (c.flags & (FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION)) ? 0u : 1u);
    // Also removes the renamed copy, which would otherwise be found by the next row.
    fs::remove_all(At("to"));
  }
}

TEST_F(FileOperation, MovesRenamesAndDeletes) {
  MakeTree();
  // The source disappears in the move, so a copy is kept to compare with.
  fs::copy(At("src"), At("expected"), fs::copy_options::recursive);
  EXPECT_EQ(Run(FO_MOVE, List({At("src")}), List({At("moved")}), kQuiet), 0);
  EXPECT_FALSE(fs::exists(At("src")));
  EXPECT_TRUE(SameTree("expected", "moved"));

  // Into a folder that already holds part of the tree: merged.
  Write("merge/sub/old.txt", "O");
  // "merge/sub" exists, so the entries move one by one and the file already there stays beside
  // them.
  EXPECT_EQ(Run(FO_MOVE, List({At("moved/sub")}), List({At("merge")}), kQuiet), 0);
  EXPECT_EQ(Read("merge/sub/old.txt"), "O");
  EXPECT_EQ(Read("merge/sub/b.txt"), "B");
  // The merged source folder must be removed as well, not left behind empty.
  EXPECT_FALSE(fs::exists(At("moved/sub")));

  EXPECT_EQ(Run(FO_RENAME, List({At("moved/a.txt")}), List({At("moved/z.txt")}), kQuiet), 0);
  EXPECT_EQ(Read("moved/z.txt"), "A");
  Write("moved/y.txt", "Y");
  // A rename never replaces an existing file, even with FOF_NOCONFIRMATION among the quiet flags.
  EXPECT_EQ(Run(FO_RENAME, List({At("moved/y.txt")}), List({At("moved/z.txt")}), kQuiet), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read("moved/z.txt"), "A");

  EXPECT_EQ(Run(FO_DELETE, List({At("merge")}), "", kQuiet), 0);
  EXPECT_FALSE(fs::exists(At("merge")));
}

TEST_F(FileOperation, DeleteAsksOnceAndUndoableDeletesGoToTheTrash) {
  MakeTree();
  // Points the trash into the temporary folder, so the real one of whoever runs the test is left
  // alone.
  setenv("XDG_DATA_HOME", At("data").c_str(), 1);
  {
    // Declared in its own block so that the hook is gone before the quiet deletes below.
    Questions no(IDNO);
    BOOL aborted = FALSE;
    EXPECT_EQ(Run(FO_DELETE, List({At("src/a.txt"), At("src/sub")}), "", FOF_SILENT, &aborted), ERROR_CANCELLED);
    EXPECT_TRUE(aborted);
    // One question covers the whole list. It counts the two named items, not the files inside the
    // folder.
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_NE(no.asked[0].find(u"2 個の項目"), std::u16string::npos);
    // The question comes before the first step, so the answer no leaves everything in place.
    EXPECT_TRUE(fs::exists(At("src/a.txt")));
  }
  // The name holds both a space and multibyte characters to exercise the encoding of the record.
  Write("src/名前 1.txt", "N");
  EXPECT_EQ(Run(FO_DELETE, List({At("src/名前 1.txt"), At("src/sub")}), "", kQuiet | FOF_ALLOWUNDO), 0);
  EXPECT_FALSE(fs::exists(At("src/sub")));
  EXPECT_EQ(Read("data/Trash/files/名前 1.txt"), "N");
  // A folder goes to the trash in one piece, with its inner structure kept.
  EXPECT_TRUE(fs::exists(At("data/Trash/files/sub/deep/c.bin")));
  std::ifstream record(At("data/Trash/info/名前 1.txt.trashinfo"));
  std::string header, path;
  std::getline(record, header);
  std::getline(record, path);
  EXPECT_EQ(header, "[Trash Info]");
  // The original place, percent-encoded byte by byte.
  EXPECT_EQ(path.rfind("Path=/", 0), 0u);
  // Each of the two characters is three UTF-8 bytes, giving "%E5%90%8D" and "%E5%89%8D", and the
  // space gives "%20"; the digit and the dot stay as they are.
  EXPECT_NE(path.find("/src/%E5%90%8D%E5%89%8D%201.txt"), std::string::npos) << path;

  // A second deletion of the same name takes another name in the trash.
  Write("src/名前 1.txt", "M");
  EXPECT_EQ(Run(FO_DELETE, List({At("src/名前 1.txt")}), "", kQuiet | FOF_ALLOWUNDO), 0);
  // The first record still holds the plain name, so the second claim gets ".2" behind the
  // extension.
  EXPECT_EQ(Read("data/Trash/files/名前 1.txt.2"), "M");
  unsetenv("XDG_DATA_HOME");
}

// Covers errors found while planning, before any step has run. The source tree must therefore be
// intact and no target made.
TEST_F(FileOperation, FailuresAreReportedAndNothingIsTouched) {
  MakeTree();
  Questions questions(IDOK);
  EXPECT_EQ(Run(FO_COPY, List({At("missing")}), List({At("x")}), FOF_SILENT), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(questions.asked.size(), 1u);
  // The box shows the name at fault followed by the copy verb, with the reason on the next line.
  EXPECT_NE(questions.asked[0].find(u"missing」をコピーできません"), std::u16string::npos);
  EXPECT_EQ(questions.types[0], MB_OK | MB_ICONHAND);
  EXPECT_FALSE(fs::exists(At("x")));

  // No error box when the caller shows its own.
  EXPECT_EQ(Run(FO_DELETE, List({At("missing")}), "", FOF_SILENT | FOF_NOERRORUI), ERROR_FILE_NOT_FOUND);
  // The count is still the one from the copy before, so no second box appeared.
  EXPECT_EQ(questions.asked.size(), 1u);

  // A folder never goes into itself.
  EXPECT_EQ(Run(FO_COPY, List({At("src")}), List({At("src/sub")}), kQuiet), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(At("src/sub/src")));
  // Here the target does not exist, so the destination is "src/inner" itself; the check has to
  // work on a path not yet on disk.
  EXPECT_EQ(Run(FO_MOVE, List({At("src")}), List({At("src/inner")}), kQuiet), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(fs::exists(At("src/a.txt")));

  // A list that does not end within its limit, a rename of several names.
  const std::string endless(kMaxNameListBytes + 10, 'a');
  EXPECT_EQ(Run(FO_DELETE, endless, "", kQuiet), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Run(FO_RENAME, List({At("src/a.txt"), At("src/sub")}), List({At("r")}), kQuiet), ERROR_INVALID_PARAMETER);
}

// The progress window is up while files are handled, disables the owner, and
// Esc on it cancels before the next file.
TEST_F(FileOperation, ProgressWindowCancels) {
  Write("from/a.txt", "A");
  Write("from/b.txt", "B");
  Write("from/c.txt", "C");
  // Only b.txt collides, which makes its question the one moment the test can step in.
  Write("to/b.txt", "old");
  const HWND owner = CreateWindowExW(0, WC_STATIC, u"owner", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(owner, 0u);
  Questions questions(IDYES);
  HWND progress = 0;
  bool owner_enabled_meanwhile = true;
  // The question about b.txt comes while the window is up: Esc is pressed on
  // it then, and takes effect when the window next handles its messages.
  questions.on_ask = [&] {
    // The hook stands in for the message box, so the dialog with this title is the progress
    // window.
    progress = FindWindowW(WC_DIALOG, u"テスト");
    owner_enabled_meanwhile = IsWindowEnabled(owner);
    // Posted rather than sent, so the key waits in the queue until the next Update drains it.
    PostMessageW(progress, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  BOOL aborted = FALSE;
  // No flags at all, so progress and questions are both active. a.txt is copied, b.txt asks and is
  // replaced, and the report for c.txt sees the cancel. This relies on the matches coming in that
  // order.
  EXPECT_EQ(Run(FO_COPY, List({At("from/*")}), List({At("to")}), 0, &aborted, owner), ERROR_CANCELLED);
  EXPECT_TRUE(aborted);
  ASSERT_NE(progress, 0u);
  EXPECT_FALSE(owner_enabled_meanwhile);
  // Both the owner's state and the window must be put back after a cancelled run too.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(progress));
  EXPECT_EQ(Read("to/a.txt"), "A");
  EXPECT_EQ(Read("to/b.txt"), "B");  // answered before the cancel was seen
  EXPECT_FALSE(fs::exists(At("to/c.txt")));
  DestroyWindow(owner);
}

}  // namespace
