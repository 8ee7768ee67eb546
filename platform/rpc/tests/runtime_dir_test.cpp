// The runtime folder: chosen from the environment, used only when private to
// the user, and found elsewhere when a choice is missing or taken.
#include <rpc/runtime_dir.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace rpc {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, unsets) an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(previous_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> previous_;
};

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(RuntimeDirTest, ChoicesFollowTheEnvironment) {
  zn_testing::TempDir tmp;
  const fs::path in_tmp = "/tmp/zendranet-" + std::to_string(::geteuid());
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.path().string());
    ScopedEnv cache("XDG_CACHE_HOME", (tmp.path() / "cache").string());
    EXPECT_EQ(RuntimeDirChoices(),
              (std::vector<fs::path>{tmp.path() / "zendranet", in_tmp, tmp.path() / "cache" / "zendranet-run"}));
  }
  {
    // A runtime folder that does not exist is no choice at all.
    ScopedEnv runtime("XDG_RUNTIME_DIR", (tmp.path() / "missing").string());
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", (tmp.path() / "home").string());
    EXPECT_EQ(RuntimeDirChoices(), (std::vector<fs::path>{in_tmp, tmp.path() / "home" / ".cache" / "zendranet-run"}));
  }
}

TEST(RuntimeDirTest, OnlyAFolderPrivateToTheUserIsUsed) {
  zn_testing::TempDir tmp;
  const fs::path dir = tmp.path() / "zendranet";
  EXPECT_EQ(FirstPrivateDir({dir}), dir);
  EXPECT_EQ(ModeOf(dir), 0700u);

  ::chmod(dir.c_str(), 0750);  // readable by the group: not ours alone any more
  EXPECT_EQ(FirstPrivateDir({dir}), std::nullopt);
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(FirstPrivateDir({dir}), dir);

  // A link to a private folder is refused too: it could be swapped.
  fs::remove(dir);
  fs::create_directory(tmp.path() / "elsewhere");
  ::chmod((tmp.path() / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(tmp.path() / "elsewhere", dir);
  EXPECT_EQ(FirstPrivateDir({dir}), std::nullopt);
}

// A choice that is taken (made first by another user, or open to others) or
// cannot be made is passed over for the next; the last, in the user's own
// cache folder, is made with its missing parents, each private.
TEST(RuntimeDirTest, AChoiceThatCannotBeUsedIsPassedOver) {
  const struct {
    const char* what;
    bool needs_root;                                  // to give a folder to another user
    std::function<void(const fs::path& taken)> take;  // makes what is at "<temp>/taken/zendranet"
  } cases[] = {
      {"made by another user", true,
       [](const fs::path& taken) {
         fs::create_directories(taken);
         ASSERT_EQ(::chmod(taken.c_str(), 0700), 0);
         ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
       }},
      {"open to others", false,
       [](const fs::path& taken) {
         fs::create_directories(taken);
         ASSERT_EQ(::chmod(taken.c_str(), 0777), 0);
       }},
      {"a file", false,
       [](const fs::path& taken) {
         fs::create_directories(taken.parent_path());
         std::ofstream(taken) << "x";
       }},
      {"below a file", false, [](const fs::path& taken) { std::ofstream(taken.parent_path()) << "x"; }},
  };
  for (const auto& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    zn_testing::TempDir tmp;
    const fs::path taken = tmp.path() / "taken" / "zendranet";
    c.take(taken);
    const fs::path own = tmp.path() / "home" / ".cache" / "zendranet-run";
    EXPECT_EQ(FirstPrivateDir({taken, own}), own);
    EXPECT_EQ(ModeOf(own), 0700u);
    EXPECT_EQ(ModeOf(tmp.path() / "home" / ".cache"), 0700u);
  }
}

}  // namespace
}  // namespace rpc
