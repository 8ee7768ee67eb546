// Replacing a file through a temporary one: the target gets the new bytes
// whole, or, when the rename cannot happen, stays as it was and no temporary
// file is left behind.
#include <kernel/replace_file.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

kernel::UniqueFd CreateNew(const fs::path& path) {
  return kernel::UniqueFd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

TEST(ReplaceFile, TheTargetGetsTheNewBytesOrStaysAsItWas) {
  zn_testing::TempDir dir;
  const fs::path target = dir.path() / "settings";
  const fs::path temporary = dir.path() / "settings.tmp";
  std::ofstream(target, std::ios::binary) << "old";

  const std::string bytes("new\0bytes", 9);
  ASSERT_TRUE(kernel::ReplaceFileWith(CreateNew(temporary), temporary, target, bytes));
  EXPECT_EQ(zn_testing::ReadBytes(target), bytes);
  EXPECT_FALSE(fs::exists(temporary));

  // A folder in the target's place cannot be renamed over.
  const fs::path folder = dir.path() / "folder";
  fs::create_directories(folder / "inside");
  EXPECT_FALSE(kernel::ReplaceFileWith(CreateNew(temporary), temporary, folder, "lost"));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_FALSE(fs::exists(temporary));

  // Nothing opened: nothing written, the target untouched.
  EXPECT_FALSE(kernel::ReplaceFileWith(kernel::UniqueFd(), temporary, target, "lost"));
  EXPECT_EQ(zn_testing::ReadBytes(target), bytes);
}

}  // namespace
