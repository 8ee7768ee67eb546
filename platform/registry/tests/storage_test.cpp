#include <registry/registry.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

LONG SetDword(HKEY parent, const char* path, const char* name, DWORD number) {
  HKEY key;
  LONG rc = RegCreateKeyEx(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegCloseKey(key);
  return rc;
}

std::optional<DWORD> GetDword(HKEY parent, const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD number = 0, size = 4;
  LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return number;
}

TEST(Storage, TheFileIsReadableTextWithEveryKeyListed) {
  zn_testing::ScopedRegistryRoot root;
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmora\\Empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Velmora", "Port", 80), ERROR_SUCCESS);
  const char text[] = "a \"b\" \\ \x01\n\xE5\x9C\xB0";
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0b\0"), 5), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x00\xff"), 2), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadFile(root.path() / "HKCU.hive"),
            "zendranet-registry 1\n"
            "key \"Software\"\n"
            "key \"Software\" \"Velmora\"\n"
            "value \"Blob\" binary 00ff\n"
            "value \"List\" multi_sz \"a\" \"b\"\n"
            "value \"Name\" sz \"a \\\"b\\\" \\\\ \\x01\\x0a\xE5\x9C\xB0\"\n"
            "value \"Port\" dword 80\n"
            "key \"Software\" \"Velmora\" \"Empty\"\n");
  EXPECT_FALSE(fs::exists(root.path() / "HKLM.hive"));  // untouched hives have no file
}

TEST(Storage, RootComesFromSetRootThenEnvironmentThenXdg) {
  zn_testing::TempDir dir;
  std::string saved = registry::GetRoot();
  const char* env = std::getenv("ZN_REGISTRY_ROOT");
  std::string saved_env = env ? env : "";
  registry::SetRoot("");
  setenv("ZN_REGISTRY_ROOT", (dir.path() / "env").c_str(), 1);
  EXPECT_EQ(registry::GetRoot(), (dir.path() / "env").string());
  unsetenv("ZN_REGISTRY_ROOT");
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  EXPECT_EQ(registry::GetRoot(), (dir.path() / "config" / "zendranet" / "registry").string());

  // Missing files are empty hives; the folder appears, mode 0700, on the first write.
  EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, "Software", "x"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "config"));
  ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Software", "x", 1), ERROR_SUCCESS);
  struct stat info {};
  ASSERT_EQ(stat(registry::GetRoot().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  registry::SetRoot((dir.path() / "set").string());
  EXPECT_EQ(registry::GetRoot(), (dir.path() / "set").string());
  EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, "Software", "x"), std::nullopt);
  unsetenv("XDG_CONFIG_HOME");
  if (!saved_env.empty()) setenv("ZN_REGISTRY_ROOT", saved_env.c_str(), 1);
  registry::SetRoot(saved);
}

// A crash between writing the temporary file and renaming it leaves the old
// file in force; the leftover is ignored and overwritten by the next change.
TEST(Storage, LeftoverTemporaryFileDoesNotReplaceTheHive) {
  zn_testing::ScopedRegistryRoot root;
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "Value", 1), ERROR_SUCCESS);
  std::string committed = ReadFile(root.path() / "HKCU.hive");
  WriteFile(root.path() / "HKCU.hive.tmp", "zendranet-registry 1\nkey \"Software\"\nvalue \"Value\" dwo");
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "Value"), 1u);
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "Other", 2), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "Value"), 1u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "Other"), 2u);
  EXPECT_FALSE(fs::exists(root.path() / "HKCU.hive.tmp"));
}

// A hive file that is not well-formed is never overwritten: changes fail
// until it is repaired, so nothing in it is lost.
TEST(Storage, CorruptHiveIsReportedAndKept) {
  zn_testing::ScopedRegistryRoot root;
  const std::string corrupt = "zendranet-registry 1\nkey \"Software\nvalue\n";
  for (const std::string& text :
       {corrupt, std::string("not a hive\n"), std::string("zendranet-registry 1\nkey \"a\\\\b\"\n")}) {
    WriteFile(root.path() / "HKCU.hive", text);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "", "x"), std::nullopt);
    HKEY key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "x", 1), ERROR_BADDB);
    EXPECT_EQ(ReadFile(root.path() / "HKCU.hive"), text);
  }
  ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Software", "x", 1), ERROR_SUCCESS);  // the other hive still works
}

// Two processes registering at once: every change is a read-modify-write
// under one lock, so neither loses the other's keys.
TEST(Storage, ConcurrentProcessesLoseNoKeys) {
  zn_testing::ScopedRegistryRoot root;
  constexpr int kKeys = 200;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      for (int i = 0; i < kKeys; ++i) {
        std::string path = "CLSID\\{" + std::to_string(child) + "-" + std::to_string(i) + "}";
        if (SetDword(HKEY_CLASSES_ROOT, path.c_str(), "n", static_cast<DWORD>(i)) != ERROR_SUCCESS) _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY clsid;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsid), ERROR_SUCCESS);
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKey(clsid, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 2u * kKeys);
  RegCloseKey(clsid);
  EXPECT_EQ(GetDword(HKEY_CLASSES_ROOT, "CLSID\\{1-199}", "n"), 199u);
}

}  // namespace
