/*
 * Runs the Windows-style file calls against a real POSIX file system and judges them by their
 * result, their last error and what is then on disk. The disk is mostly prepared and inspected
 * through the standard library, so the calls do not merely confirm themselves. Nearly all tests
 * share a fixture that hands out paths in a temporary folder. A last error is read straight after
 * the failing call, before another call can change it. Tests that need extended attributes or a
 * second file system skip themselves where these are lacking.
 */
#include <kernel/file.h>

#include "command_output.h"

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Creates or empties the file first; the temporary stream closes at the end of the statement, so
// the text is written out before the next call.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

DWORD LastError() { return GetLastError(); }
constexpr DWORD Err(LONG e) { return static_cast<DWORD>(e); }

class FileCalls : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir_.path() / name).string(); }
  zn_testing::TempDir dir_;
};

TEST_F(FileCalls, ReadOnlyIsTheOwnerWriteBitAndIsEnforced) {
  Write(At("f"), "old");
  EXPECT_EQ(GetFileAttributes(At("f").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributes(dir_.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);

  ASSERT_TRUE(SetFileAttributes(At("f").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(fs::status(At("f")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(GetFileAttributes(At("f").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // POSIX unlink looks at the permissions of the folder and not of the file, so this refusal has
  // to come from DeleteFile itself.
  EXPECT_FALSE(DeleteFile(At("f").c_str()));
  EXPECT_EQ(LastError(), Err(ERROR_ACCESS_DENIED));
  Write(At("g"), "new");
  EXPECT_FALSE(CopyFile(At("g").c_str(), At("f").c_str(), FALSE));
  EXPECT_EQ(LastError(), Err(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Read(At("f")), "old");

  ASSERT_TRUE(SetFileAttributes(At("f").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE((fs::status(At("f")).permissions() & fs::perms::owner_write) != fs::perms::none);
  EXPECT_TRUE(DeleteFile(At("f").c_str()));
  EXPECT_EQ(GetFileAttributes(At("f").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(LastError(), Err(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileCalls, HiddenAndSystemAreKeptBesideTheFile) {
  Write(At("f"), "x");
  if (!SetFileAttributes(At("f").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
    // Only missing support excuses the failure; another error fails the test.
    ASSERT_EQ(LastError(), Err(ERROR_NOT_SUPPORTED));
    GTEST_SKIP() << "no extended attributes on this file system";
  }
  EXPECT_EQ(GetFileAttributes(At("f").c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(CopyFile(At("f").c_str(), At("copy").c_str(), TRUE));
  EXPECT_EQ(GetFileAttributes(At("copy").c_str()),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributes(At("f").c_str(), 0));
  EXPECT_EQ(GetFileAttributes(At("f").c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileCalls, DirectoriesAreCreatedOneLevelAndRemovedOnlyWhenEmpty) {
  EXPECT_FALSE(CreateDirectory(At("a/b").c_str(), nullptr));
  EXPECT_EQ(LastError(), Err(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(CreateDirectory(At("a").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(At("a").c_str(), nullptr));
  EXPECT_EQ(LastError(), Err(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(CreateDirectory((dir_.path().string() + "\\a\\b").c_str(), nullptr));  // either separator
  EXPECT_TRUE(fs::is_directory(At("a/b")));
  EXPECT_FALSE(RemoveDirectory(At("a").c_str()));
  EXPECT_EQ(LastError(), Err(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFile(At("a/b").c_str()));
  EXPECT_EQ(LastError(), Err(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(RemoveDirectory(At("a/b").c_str()));
  EXPECT_TRUE(RemoveDirectory(At("a").c_str()));
}

TEST_F(FileCalls, CopyKeepsContentsTimeAndReadOnlyAndCanRefuseToReplace) {
  // Long enough, and with zero bytes throughout, that a copy cut short or ended at a zero would
  // differ.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Write(At("src"), big);
  // A set time, so that equal times below mean the time was copied and not that both files were
  // just written. It follows Write, which would stamp the file anew.
  fs::last_write_time(At("src"), fs::file_time_type{} + std::chrono::hours(500000));
  ASSERT_TRUE(SetFileAttributes(At("src").c_str(), FILE_ATTRIBUTE_READONLY));

  ASSERT_TRUE(CopyFile(At("src").c_str(), At("dst").c_str(), TRUE));
  EXPECT_EQ(Read(At("dst")), big);
  EXPECT_EQ(fs::last_write_time(At("dst")), fs::last_write_time(At("src")));
  EXPECT_EQ(GetFileAttributes(At("dst").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  Write(At("other"), "keep");
  EXPECT_FALSE(CopyFile(At("src").c_str(), At("other").c_str(), TRUE));
  EXPECT_EQ(LastError(), Err(ERROR_FILE_EXISTS));
  EXPECT_EQ(Read(At("other")), "keep");
  EXPECT_TRUE(CopyFile(At("src").c_str(), At("other").c_str(), FALSE));
  EXPECT_EQ(Read(At("other")), big);
  // `other` became read-only with the copy; cleared here so that the refusal below is about
  // copying a file onto itself.
  ASSERT_TRUE(SetFileAttributes(At("other").c_str(), FILE_ATTRIBUTE_NORMAL));
  // The same file under another spelling. Opening the target for writing first would empty the
  // source, hence the check of the contents after it.
  EXPECT_FALSE(CopyFile(At("other").c_str(), (dir_.path().string() + "/./other").c_str(), FALSE));
  EXPECT_EQ(LastError(), Err(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Read(At("other")), big);

  fs::create_directory(At("folder"));
  EXPECT_FALSE(CopyFile(At("folder").c_str(), At("folder2").c_str(), TRUE));
  EXPECT_FALSE(fs::exists(At("folder2")));
  EXPECT_FALSE(CopyFile(At("missing").c_str(), At("x").c_str(), TRUE));
  EXPECT_EQ(LastError(), Err(ERROR_FILE_NOT_FOUND));
}

// A plain POSIX rename would replace `b` silently, so the call has to refuse by itself and leave
// both files alone.
TEST_F(FileCalls, MoveNeverReplaces) {
  Write(At("a"), "A");
  Write(At("b"), "B");
  EXPECT_FALSE(MoveFile(At("a").c_str(), At("b").c_str()));
  EXPECT_EQ(LastError(), Err(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Read(At("a")), "A");
  EXPECT_EQ(Read(At("b")), "B");

  EXPECT_TRUE(MoveFile(At("a").c_str(), At("c").c_str()));
  EXPECT_FALSE(fs::exists(At("a")));
  EXPECT_EQ(Read(At("c")), "A");

  fs::create_directories(At("d/inner"));
  EXPECT_FALSE(MoveFile(At("d").c_str(), At("c").c_str()));
  EXPECT_TRUE(MoveFile(At("d").c_str(), At("e").c_str()));
  EXPECT_TRUE(fs::is_directory(At("e/inner")));
  EXPECT_FALSE(MoveFile(At("missing").c_str(), At("f").c_str()));
  EXPECT_EQ(LastError(), Err(ERROR_FILE_NOT_FOUND));
}

// The error of a row is compared only when the call fails, so the 0 of the successful rows is a
// filler.
TEST_F(FileCalls, MoveExReplacesOnlyWhenAsked) {
  struct Case {
    const char* name;
    DWORD flags;
    bool target_read_only;
    BOOL result;
    LONG error;
    const char* target_after;
  };
  const Case cases[] = {
      {"no flags keep the target", 0, false, FALSE, ERROR_ALREADY_EXISTS, "B"},
      {"replace", MOVEFILE_REPLACE_EXISTING, false, TRUE, 0, "A"},
      {"replace, written through", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, false, TRUE, 0, "A"},
      {"a read-only target stays", MOVEFILE_REPLACE_EXISTING, true, FALSE, ERROR_ACCESS_DENIED, "B"},
      {"no moves at the next start", MOVEFILE_DELAY_UNTIL_REBOOT, false, FALSE, ERROR_NOT_SUPPORTED, "B"},
      {"unknown flags", 0x100, false, FALSE, ERROR_INVALID_PARAMETER, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(At("a"), "A");
    Write(At("b"), "B");
    if (c.target_read_only) {
      ASSERT_TRUE(SetFileAttributes(At("b").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_EQ(MoveFileEx(At("a").c_str(), At("b").c_str(), c.flags), c.result);
    if (!c.result) {
      EXPECT_EQ(LastError(), Err(c.error));
    }
    EXPECT_EQ(Read(At("b")), c.target_after);
    EXPECT_EQ(fs::exists(At("a")), !c.result);
    SetFileAttributes(At("b").c_str(), FILE_ATTRIBUTE_NORMAL);
    // After a successful move there is no `a`, and fs::remove then just returns false.
    fs::remove(At("a"));
    fs::remove(At("b"));
  }

  fs::create_directory(At("folder"));
  Write(At("a"), "A");
  // Permission to replace does not let a file take the place of a directory.
  EXPECT_FALSE(MoveFileEx(At("a").c_str(), At("folder").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(LastError(), Err(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(MoveFileEx(At("folder").c_str(), At("renamed").c_str(), 0));
  EXPECT_TRUE(fs::is_directory(At("renamed")));
}

// A move to another file system copies only when allowed. Runs where the
// shared-memory folder is a file system of its own.
TEST_F(FileCalls, MoveExAcrossFileSystems) {
  struct stat here, there;
  if (stat(At("").c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  // The process id keeps test runs at the same time apart. The path lies outside the fixture's
  // folder, so the test removes it itself.
  const std::string away = "/dev/shm/zn-move-" + std::to_string(getpid());
  Write(At("a"), "A");
  EXPECT_FALSE(MoveFileEx(At("a").c_str(), away.c_str(), 0));
  EXPECT_EQ(LastError(), Err(ERROR_NOT_SAME_DEVICE));
  EXPECT_TRUE(MoveFileEx(At("a").c_str(), away.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(fs::exists(At("a")));
  EXPECT_EQ(Read(away), "A");
  fs::remove(away);
}

// Returns the matching names in the order found, empty when nothing matches. `last` receives the
// final entry and is left alone without a match.
std::vector<std::string> List(const std::string& pattern, WIN32_FIND_DATA* last = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
    if (last) *last = data;
  } while (FindNextFile(find, &data));
  // Tells a finished listing from one broken off by an error.
  EXPECT_EQ(LastError(), Err(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));
  return names;
}

TEST_F(FileCalls, FindMatchesWithoutCaseInAFixedOrder) {
  // Zeta and zeta need a file system that tells case apart. The five bytes of content are the size
  // checked at the end.
  for (const char* name : {"zeta", "x.txt", "B.LLX", "a.llx", "c.llxy", "Zeta", "日本.llx"}) Write(At(name), "12345");
  fs::create_directory(At("dir.llx"));
  const std::string d = dir_.path().string();
  using Names = std::vector<std::string>;
  const struct {
    std::string pattern;
    Names names;
  } cases[] = {
      {d + "/*", {".", "..", "a.llx", "B.LLX", "c.llxy", "dir.llx", "x.txt", "Zeta", "zeta", "日本.llx"}},
      {d + "\\*.*", {".", "..", "a.llx", "B.LLX", "c.llxy", "dir.llx", "x.txt", "Zeta", "zeta", "日本.llx"}},
      {d + "\\*.llx", {"a.llx", "B.LLX", "dir.llx", "日本.llx"}},
      {d + "/*.LLX", {"a.llx", "B.LLX", "dir.llx", "日本.llx"}},
      {d + "/?.llx", {"a.llx", "B.LLX"}},
      {d + "/??.llx", {"日本.llx"}},
      {d + "/ZETA", {"Zeta", "zeta"}},
      {d + "/*t*", {"x.txt", "Zeta", "zeta"}},
      {d + "/nothing*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.pattern), c.names) << c.pattern;

  WIN32_FIND_DATA data;
  EXPECT_EQ(FindFirstFile((d + "/nothing*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(LastError(), Err(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFile((d + "/missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(LastError(), Err(ERROR_PATH_NOT_FOUND));

  ASSERT_EQ(List(d + "/dir.*", &data), Names{"dir.llx"});
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_EQ(List(d + "/x.txt", &data), Names{"x.txt"});
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
}

TEST_F(FileCalls, FreeSpaceIsWhatTheCallerMayUse) {
  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceEx(dir_.path().c_str(), &available, &total, &free));
  // df gives the available and total bytes on its last line, which tail separates from the
  // heading.
  std::istringstream df(CommandOutput("df --output=avail,size -B1 '" + dir_.path().string() + "' | tail -1"));
  ULONGLONG df_available = 0, df_size = 0;
  df >> df_available >> df_size;
  EXPECT_EQ(total.QuadPart, df_size);
  const ULONGLONG slack = 64ull << 20;  // other programs write meanwhile
  // The slack of 64 MiB is added on either side, never subtracted, as an unsigned difference could
  // wrap below zero.
  EXPECT_LT(available.QuadPart, df_available + slack);
  EXPECT_GT(available.QuadPart + slack, df_available);
  // File systems can keep blocks for the superuser, so the free space may exceed what the caller
  // may use.
  EXPECT_GE(free.QuadPart, available.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceEx(At("missing").c_str(), &available, nullptr, nullptr));
}

TEST(TempPath, EndsWithASeparatorAndReportsTheSizeNeeded) {
  const char* saved = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string restore = saved ? saved : "";
  char buffer[64];
  setenv("TMPDIR", "/var/tmp", 1);
  // Success returns the length without the terminator, 9 for /var/tmp/.
  EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 9u);
  EXPECT_STREQ(buffer, "/var/tmp/");
  // Too small a buffer returns the size needed with the terminator: 9 + 1 = 10.
  EXPECT_EQ(GetTempPath(5, buffer), 10u);
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 5u);
  EXPECT_STREQ(buffer, "/tmp/");
  // Without an earlier value TMPDIR stays unset, as it was.
  if (saved) setenv("TMPDIR", restore.c_str(), 1);
}

}  // namespace
