// The engine's version as the program's start check reads it.
#include <browser/engine_version.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(EngineVersionTest, TextsAreReadFieldByField) {
  struct Case {
    std::string text;
    bool valid;
    uint32_t major = 0, minor = 0, build = 0;
  };
  // Missing fields read as zero, so "7" gives 7, 0, 0. 4294967295 is the largest value a field
  // holds; one more must be refused, not wrapped to 0. Empty fields, a fourth field, signs and
  // suffixes are refused too.
  const std::vector<Case> cases = {
      {"6.4.2", true, 6, 4, 2},
      {"5.0", true, 5, 0, 0},
      {"7", true, 7, 0, 0},
      {"4294967295.0.1", true, 4294967295u, 0, 1},
      {"4294967296.0.0", false},
      {"", false},
      {"6.", false},
      {".6", false},
      {"6..2", false},
      {"6.4.2.1", false},
      {"6.4.2-beta", false},
      {"-6.4.2", false},
      {"v6", false},
  };
  for (const Case& c : cases) {
    const auto version = browser::ParseEngineVersion(c.text);
    ASSERT_EQ(version.has_value(), c.valid) << c.text;
    if (version) {
      EXPECT_EQ(std::tie(version->major, version->minor, version->build), std::tie(c.major, c.minor, c.build))
          << c.text;
    }
  }
}

// The exact version depends on the engine the test is linked with, so only a lower bound on the
// major number is checked.
TEST(EngineVersionTest, TheLinkedEngineTellsItsVersion) {
  const auto version = browser::InstalledEngineVersion();
  ASSERT_TRUE(version);
  EXPECT_GE(version->major, 5u);
}

}  // namespace
