// Paths of favorites are built on the Unicode text: a title is a plain file
// name or nothing, and a path that does not fit is refused, never cut.
#include "favorite_path.h"

#include <kernel/file.h>

#include <gtest/gtest.h>

namespace {

using tarkel_favorites::FavoritePath;
using tarkel_favorites::FavoritesFolder;
using tarkel_favorites::FavoriteTitle;

TEST(FavoritePath, OneTrailingSeparatorIsRemovedFromTheFolder) {
  EXPECT_EQ(FavoritesFolder(u"/home/u/Favorites"), "/home/u/Favorites");
  EXPECT_EQ(FavoritesFolder(u"/home/u/Favorites/"), "/home/u/Favorites");
  EXPECT_EQ(FavoritesFolder(u"/home/u/Favorites\\"), "/home/u/Favorites");
  EXPECT_EQ(FavoritesFolder(u"/home/u/Favorites//"), "/home/u/Favorites/");
  // A folder ending in a character whose Japanese code page form ends in
  // the backslash byte keeps that character.
  EXPECT_EQ(FavoritesFolder(u"/home/u/表"), "/home/u/表");
  EXPECT_EQ(FavoritesFolder(u""), std::nullopt);
  EXPECT_EQ(FavoritesFolder(u"/"), std::nullopt);
  EXPECT_EQ(FavoritesFolder(u"/home/\xD800"), std::nullopt);  // not valid text
}

TEST(FavoritePath, TitlesArePlainFileNames) {
  struct Case {
    std::u16string title;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {u"Home", "/f/Home.llx"},
      {u"a.b", "/f/a.b.llx"},
      {u"ソ表能", "/f/ソ表能.llx"},  // each ends in 0x5C in the Japanese code page
      {u"￥", "/f/￥.llx"},
      {u" spaced ", "/f/ spaced .llx"},
      {u"..", "/f/...llx"},
      {u"a\\b", std::nullopt},
      {u"a/b", std::nullopt},
      {u"c:d", std::nullopt},
      {std::u16string(u"a\0b", 3), std::nullopt},
      {u"", std::nullopt},
      {u"\xDC00x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(FavoritePath(u"/f/", c.title), c.path);
  }
  EXPECT_EQ(FavoritePath(u"", u"Home"), std::nullopt);  // no folder, no path
}

TEST(FavoritePath, PathsThatDoNotFitAreRefused) {
  // "/f/" + title + ".llx" with its terminating zero in MAX_PATH bytes.
  const size_t longest = MAX_PATH - 1 - std::string("/f/.llx").size();
  EXPECT_EQ(FavoritePath(u"/f", std::u16string(longest, u'a'))->size(), MAX_PATH - 1);
  EXPECT_EQ(FavoritePath(u"/f", std::u16string(longest + 1, u'a')), std::nullopt);
  // Counted in the bytes of the path, not in characters.
  EXPECT_TRUE(FavoritePath(u"/f", std::u16string(longest / 3, u'表')));
  EXPECT_EQ(FavoritePath(u"/f", std::u16string(longest / 3 + 1, u'表')), std::nullopt);
}

TEST(FavoritePath, TitleOfAFileIsItsNameUpToTheLastDot) {
  EXPECT_EQ(FavoriteTitle("Home.llx"), u"Home");
  EXPECT_EQ(FavoriteTitle("a.b.llx"), u"a.b");
  EXPECT_EQ(FavoriteTitle("UPPER.LLX"), u"UPPER");
  EXPECT_EQ(FavoriteTitle("東京駅.llx"), u"東京駅");
  EXPECT_EQ(FavoriteTitle(".llx"), u"");
  EXPECT_EQ(FavoriteTitle("\xff\xfe.llx"), std::nullopt);
}

}  // namespace
