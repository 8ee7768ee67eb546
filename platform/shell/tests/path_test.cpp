#include <shell/path.h>

#include <gtest/gtest.h>

namespace {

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

}  // namespace
