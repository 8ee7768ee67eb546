#include <registry/registry.h>

#include "store.h"

#include <kernel/unique_fd.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(zn_testing::ReadBytes(root.path() / "HKCU.hive"),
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
  std::string committed = zn_testing::ReadBytes(root.path() / "HKCU.hive");
  WriteFile(root.path() / "HKCU.hive.tmp", "zendranet-registry 1\nkey \"Software\"\nvalue \"Value\" dwo");
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "Value"), 1u);
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "Other", 2), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "Value"), 1u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "Other"), 2u);
  EXPECT_FALSE(fs::exists(root.path() / "HKCU.hive.tmp"));
}

// What sits at the per-user hive's path and cannot be read as a hive is
// logged and read as empty, so classes registered in the machine hive are
// still found; the next change sets it aside, unchanged, and saves anew.
TEST(Storage, DamagedHiveIsSetAsideWhileTheOtherHiveServes) {
  const std::string header = "zendranet-registry 1\n";
  const struct {
    const char* what;
    std::string text;                           // written as a regular file, unless empty
    std::function<void(const fs::path&)> make;  // otherwise makes what is there
  } cases[] = {
      {"malformed", header + "key \"Software\nvalue\n", nullptr},
      {"not a hive", "not a hive\n", nullptr},
      {"bad key name", header + "key \"a\\\\b\"\n", nullptr},
      {"larger than a hive may be", header + std::string(16 * 1024 * 1024, '\n'), nullptr},
      {"a FIFO", "", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
      {"a folder", "", [](const fs::path& at) { fs::create_directory(at); }},
      {"a link", "", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "HKLM.hive", at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zn_testing::ScopedRegistryRoot root;
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{A}", "n", 7), ERROR_SUCCESS);
    const fs::path hive = root.path() / "HKCU.hive";
    if (c.make) {
      c.make(hive);
    } else {
      WriteFile(hive, c.text);
    }

    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDword(HKEY_CLASSES_ROOT, "CLSID\\{A}", "n"), 7u);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "x"), std::nullopt);
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "x", 1), ERROR_SUCCESS);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("HKCU.hive"), std::string::npos) << log;
    EXPECT_NE(log.find("set aside"), std::string::npos) << log;

    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "x"), 1u);
    EXPECT_EQ(GetDword(HKEY_CLASSES_ROOT, "CLSID\\{A}", "n"), 7u);
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(root.path()))
      if (entry.path().filename().string().starts_with("HKCU.hive.damaged-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    const fs::file_status status = fs::symlink_status(kept[0]);
    if (c.make) {
      EXPECT_NE(status.type(), fs::file_type::regular);
    } else {
      EXPECT_EQ(zn_testing::ReadBytes(kept[0]), c.text);
    }
  }
}

// A link put at the temporary file's name would make a save write elsewhere:
// the save removes it and creates its own file.
TEST(Storage, SaveNeverWritesThroughALinkAtTheTemporaryName) {
  zn_testing::ScopedRegistryRoot root;
  zn_testing::TempDir elsewhere;
  const fs::path victim = elsewhere.path() / "victim";
  WriteFile(victim, "victim");
  fs::create_symlink(victim, root.path() / "HKCU.hive.tmp");
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "x", 1), ERROR_SUCCESS);
  EXPECT_EQ(zn_testing::ReadBytes(victim), "victim");
  EXPECT_EQ(fs::symlink_status(root.path() / "HKCU.hive").type(), fs::file_type::regular);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software", "x"), 1u);
}

// A change that would make a hive file larger than a hive may be fails and
// leaves the file as it was.
TEST(Storage, HiveStaysWithinItsSizeLimit) {
  zn_testing::ScopedRegistryRoot root;
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software", "x", 1), ERROR_SUCCESS);
  const std::string committed = zn_testing::ReadBytes(root.path() / "HKCU.hive");
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const std::vector<BYTE> large(9 * 1024 * 1024);  // twice that as hex text
  EXPECT_EQ(RegSetValueEx(key, "large", 0, REG_BINARY, large.data(), static_cast<DWORD>(large.size())),
            ERROR_REGISTRY_QUOTA_LIMIT);
  RegCloseKey(key);
  EXPECT_TRUE(zn_testing::ReadBytes(root.path() / "HKCU.hive") == committed);
}

// A hive is parsed once and kept while its file stays the same: reads of an
// unchanged hive read no file; a change by another process, or by hand, is
// read once.
TEST(Storage, HiveIsParsedAgainOnlyWhenItsFileChanged) {
  using registry::detail::HiveFileReads;
  zn_testing::ScopedRegistryRoot root;
  ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Software", "n", 1), ERROR_SUCCESS);
  const uint64_t reads = HiveFileReads();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, "Software", "n"), 1u);
  EXPECT_EQ(HiveFileReads(), reads) << "the process's own save is kept as saved";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(SetDword(HKEY_LOCAL_MACHINE, "Software", "n", 2) == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, "Software", "n"), 2u);
  EXPECT_EQ(HiveFileReads(), reads + 1);

  WriteFile(root.path() / "HKLM.hive", "zendranet-registry 1\nkey \"Software\"\nvalue \"n\" dword 30\n");
  EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, "Software", "n"), 30u);
  EXPECT_EQ(HiveFileReads(), reads + 2);
}

// True when some process or thread waits to lock the file at `path`.
bool SomeoneWaitsToLock(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

// A change to both hives (a script moving a class from the per-user hive to
// the machine hive) replaces one file after the other under the write lock;
// a reader meanwhile waits, and then finds the class where it now is.
TEST(Storage, ReadersSeeAChangeToBothHivesWholeOrNotAtAll) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the reader wait";
  zn_testing::ScopedRegistryRoot root;
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\{A}", "n", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Software", "x", 1), ERROR_SUCCESS);
  const fs::path lock_file = root.path() / "registry.lock";
  const kernel::UniqueFd writer(open(lock_file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(writer);
  ASSERT_EQ(flock(writer.get(), LOCK_EX), 0);
  WriteFile(root.path() / "HKCU.hive", "zendranet-registry 1\n");

  std::atomic<bool> done{false};
  std::optional<DWORD> seen;
  std::thread reader([&] {
    seen = GetDword(HKEY_CLASSES_ROOT, "CLSID\\{A}", "n");
    done = true;
  });
  while (!done && !SomeoneWaitsToLock(lock_file)) std::this_thread::yield();
  WriteFile(root.path() / "HKLM.hive",
            "zendranet-registry 1\nkey \"Software\" \"Classes\" \"CLSID\" \"{A}\"\nvalue \"n\" dword 2\n");
  ASSERT_EQ(flock(writer.get(), LOCK_UN), 0);
  reader.join();
  EXPECT_EQ(seen, 2u);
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
