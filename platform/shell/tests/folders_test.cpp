/*
 * Checks the folder lookups and the registry values that stand in for Windows folders. The
 * documents tests redirect HOME and XDG_CONFIG_HOME to a temporary folder, so the user's own
 * settings do not matter. The registry tests work under a temporary root, and the install test
 * runs zn_install as a child process and reads back what it recorded.
 */
#include <shell/folders.h>

#include <registry/registry.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive the object; the uses here pass literals.
  const char* name_;
  // No value means the variable was unset, which differs from set to an empty text.
  std::optional<std::string> old_;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class Documents : public ::testing::Test {
 protected:
  // Declared first because both variables take its path; destruction runs in reverse, restoring
  // them before the folder object goes.
  zn_testing::TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_.path() / "config").string()};
};

TEST_F(Documents, FollowsTheUserDirsFileLikeXdgUserDir) {
  fs::create_directories(home_.path() / "config");
  std::ofstream(home_.path() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/文書 docs\"\n";
  EXPECT_EQ(shell::DocumentsFolder(), (home_.path() / "文書 docs").string());
  EXPECT_EQ(shell::DocumentsFolder(), Trimmed(zn_testing::RunCommand("xdg-user-dir DOCUMENTS")));
}

TEST_F(Documents, FallsBackToHome) {
  EXPECT_EQ(shell::DocumentsFolder(), home_.path().string());    // no user-dirs file
  ScopedEnv no_path("PATH", (home_.path() / "empty").string());  // xdg-user-dir not found
  EXPECT_EQ(shell::DocumentsFolder(), home_.path().string());
}

TEST(ShellFolders, StandInsFillOnlyMissingValues) {
  zn_testing::ScopedRegistryRoot root;
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const char mine[] = "/srv/media";
  // The size counts the terminating null: 11 bytes for ten characters.
  ASSERT_EQ(RegSetValueEx(key, "MediaPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(mine), sizeof mine),
            ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_TRUE(shell::EnsureShellFolders());
  const auto read = [](HKEY root, const char* path, const char* name) {
    return registry::ReadText(root, path, name).value_or("<missing>");
  };
  // Written before EnsureShellFolders, so it must survive; the machine values below were not set
  // and get defaults.
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "MediaPath"), "/srv/media");
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "DevicePath"), "/usr/lib/firmware");
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "WallPaperDir"), "/usr/share/backgrounds");
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "ProgramFilesPath"), "/opt");
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, "CommonFilesDir"), "/usr/local/share");
  EXPECT_EQ(read(HKEY_CURRENT_USER, shell::kShellFoldersKey, "Personal"), shell::DocumentsFolder());
}

TEST(ShellFolders, WindowsAndSystemStandIns) {
  char buffer[16];
  EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "/usr");
  EXPECT_EQ(GetSystemDirectory(buffer, sizeof buffer), 8u);
  EXPECT_STREQ(buffer, "/usr/lib");
  // Eight bytes cannot hold "/usr/lib" and its null, so the answer is the size needed, 9, not the
  // length 8 returned on success.
  EXPECT_EQ(GetSystemDirectory(buffer, 8), 9u);
}

TEST(InstallStep, RecordsTheGivenRootOrItsOwnLocation) {
  const std::string tool = std::string(std::getenv("ZN_BINARY_DIR")) + "/bin/zn_install";
  zn_testing::TempDir registry_root;
  const std::string registry = "'" + registry_root.path().string() + "'";
  const auto recorded = [&] {
    // The tool writes from its own process, so this one switches to the same root just for the
    // read.
    registry::SetRoot(registry_root.path().string());
    auto path = registry::ReadText(HKEY_LOCAL_MACHINE, shell::kInstallRootKey, shell::kInstallRootValue);
    registry::SetRoot("");
    return path.value_or("<missing>");
  };
  ASSERT_EQ(std::system((tool + " --registry " + registry + " --install-root '/opt/ゼンドラ'").c_str()), 0);
  EXPECT_EQ(recorded(), "/opt/ゼンドラ");
  ASSERT_EQ(std::system((tool + " --registry " + registry).c_str()), 0);
  // Without --install-root the second run replaces the first value with the folder above bin;
  // canonical resolves links in the expected path.
  EXPECT_EQ(recorded(), fs::canonical(std::getenv("ZN_BINARY_DIR")).string());
  EXPECT_NE(std::system((tool + " --bogus").c_str()), 0);
}

}  // namespace
