/*
 * Table tests that pin how paths are joined and normalized, one case per row.
 */
#include <shell/path.h>

#include <gtest/gtest.h>

namespace {

// The 表 and ソ row guards the byte-wise separator test: in UTF-8 no byte of such characters equals
// a slash or backslash. An empty side adds no separator.
TEST(PathAppend, PutsExactlyOneSeparatorBetween) {
  const struct {
    const char* base;
    const char* more;
    const char* joined;
  } cases[] = {
      {"/home/u", "Docs", "/home/u/Docs"},
      {"/home/u/", "Docs", "/home/u/Docs"},
      {"/home/u//", "//Docs", "/home/u/Docs"},
      {"C:\\base\\", "\\Settings", "C:\\base/Settings"},
      {"/home/u", "Velmora ZendraNet/Data", "/home/u/Velmora ZendraNet/Data"},
      {"/docs/表", "ソ", "/docs/表/ソ"},
      {"/", "tmp", "/tmp"},
      {"", "Docs", "Docs"},
      {"/home/u", "", "/home/u"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::PathAppend(c.base, c.more), c.joined) << c.base << " + " << c.more;
}

// Rows that do not start with a separator expect an empty result. "..." is an ordinary name, and a
// trailing separator survives.
TEST(QualifyPath, ResolvesNamesByTextOnly) {
  const struct {
    const char* path;
    const char* qualified;
  } cases[] = {
      {"/skin/Default/../Blue/./main.bmp", "/skin/Blue/main.bmp"},
      {"/skin/Default/parts\\button.bmp", "/skin/Default/parts/button.bmp"},
      {"\\skin\\a", "/skin/a"},
      {"/skin//a///b", "/skin/a/b"},
      {"/skin/a/", "/skin/a/"},
      {"/../../a", "/a"},
      {"/a/..", "/"},
      {"/", "/"},
      {"/地図/スキン/../画像.bmp", "/地図/画像.bmp"},
      {"/a/...", "/a/..."},
      {"relative/a.bmp", ""},
      {"./a.bmp", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::QualifyPath(c.path), c.qualified) << c.path;
}

}  // namespace
