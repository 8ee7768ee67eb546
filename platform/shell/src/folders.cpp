// The install root and the registry values standing in for Windows folders.
#include <shell/folders.h>

#include <registry/registry.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

struct FolderValue {
  const char* name;
  const char* path;
};

constexpr FolderValue kCurrentVersionValues[] = {
    {"DevicePath", "/usr/lib/firmware"},        {"MediaPath", "/usr/share/sounds"},
    {"WallPaperDir", "/usr/share/backgrounds"}, {"ProgramFilesPath", "/opt"},
    {"CommonFilesDir", "/usr/local/share"},
};

// "/usr" needs a size of 5: with 5 it is copied and 4 is returned, with 4 the buffer stays
// untouched and 5 is returned. A result below `size` therefore means success.
UINT CopyOut(std::string_view text, char* buffer, UINT size) {
  if (buffer == nullptr || size < text.size() + 1) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return static_cast<UINT>(text.size());
}

// The stored size includes the terminating zero.
bool SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// A key that cannot be opened counts as lacking its values, which sends FillMissing on to create
// it.
template <typename Values>
bool AllPresent(HKEY root, const char* path, const Values& values) {
  HKEY key;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool present = true;
  for (const auto& value : values) {
    DWORD size = 0;
    // Without a data pointer the query only tells whether the value exists.
    present = present && RegQueryValueEx(key, value.name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return present;
}

// Opens or creates `root`\`path` and gives every missing value of `values`
// the text `text_of(value)`. A key that has them all is only read.
template <typename Values, typename TextOf>
bool FillMissing(HKEY root, const char* path, const Values& values, TextOf text_of) {
  // Needs read access only, so a process that may not write the key still succeeds once everything
  // is set.
  if (AllPresent(root, path, values)) return true;
  HKEY key;
  if (RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (const auto& value : values) {
    DWORD size = 0;
    // Values already there are kept, whatever their text.
    if (RegQueryValueEx(key, value.name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) continue;
    // SetText stands before `&& ok`, so one failed write does not keep the remaining values from
    // being tried.
    ok = SetText(key, value.name, text_of(value)) && ok;
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

UINT GetWindowsDirectory(char* buffer, UINT size) { return CopyOut("/usr", buffer, size); }
UINT GetSystemDirectory(char* buffer, UINT size) { return CopyOut("/usr/lib", buffer, size); }

namespace shell {

// Works on the text alone: "/opt/app/System/tool" gives "/opt/app", and a bare "tool" gives an
// empty string.
std::string InstallRootOf(const std::string& program) {
  return std::filesystem::path(program).parent_path().parent_path().string();
}

std::optional<std::string> ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

// Replaces a root that is already registered, unlike FillMissing.
bool RegisterInstallRoot(const std::string& root) {
  HKEY key;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kInstallRootKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = SetText(key, kInstallRootValue, root);
  RegCloseKey(key);
  return ok;
}

// Both halves run even if the first fails, so a user who may not write the machine key still gets
// the Personal value.
bool EnsureShellFolders() {
  const bool machine = FillMissing(HKEY_LOCAL_MACHINE, kCurrentVersionKey, kCurrentVersionValues,
                                   [](const FolderValue& v) { return std::string(v.path); });
  // The path stays null because the callback ignores it. DocumentsFolder, which starts a program,
  // runs only when Personal is missing.
  const FolderValue personal[] = {{"Personal", nullptr}};
  const bool user =
      FillMissing(HKEY_CURRENT_USER, kShellFoldersKey, personal, [](const FolderValue&) { return DocumentsFolder(); });
  return machine && user;
}

}  // namespace shell
