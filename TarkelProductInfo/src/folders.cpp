/*
 * Collects folder paths from the system calls and the registry into plain structs of UTF-8
 * strings, and turns such strings into BSTRs for the getters. Nothing is cached here, so each read
 * reflects the registry at that moment and callers keep their own copy. A missing registry value
 * becomes an empty string, while a key that cannot be opened fails the whole special folder read.
 */
#include "folders.h"

#include <automation/bstr.h>
#include <kernel/codepage.h>
#include <kernel/file.h>
#include <registry/registry.h>
#include <shell/folders.h>
#include <shell/path.h>

#include <vector>

namespace tarkel_product_info {

namespace {

// The text a system folder call writes into a buffer it sizes itself.
template <typename Call>
std::string SystemText(Call call) {
  // The first call has no buffer and only asks for the size.
  const auto needed = call(nullptr, 0);
  // The extra character keeps the buffer from being empty when the size call gives 0.
  std::vector<char> buffer(needed + 1);
  const auto length = call(buffer.data(), static_cast<decltype(needed)>(buffer.size()));
  // On success the length leaves out the terminator and is below the buffer size. A larger one
  // means the text did not fit, and the result is empty.
  return length < buffer.size() ? std::string(buffer.data(), length) : std::string();
}

bool KeyOpens(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

ProductFolders ReadProductFolders() {
  const std::string base =
      registry::ReadText(HKEY_LOCAL_MACHINE, shell::kInstallRootKey, shell::kInstallRootValue).value_or("");
  if (base.empty()) return {};
  return {base, shell::PathAppend(base, "System"), shell::PathAppend(base, "Defaults")};
}

std::optional<SpecialFolders> ReadSpecialFolders() {
  // The Linux stand-ins are created where missing, so a new user or a fresh
  // registry still has both keys.
  shell::EnsureShellFolders();
  if (!KeyOpens(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey) || !KeyOpens(HKEY_CURRENT_USER, shell::kShellFoldersKey))
    return std::nullopt;
  const auto machine = [](const char* name) {
    return registry::ReadText(HKEY_LOCAL_MACHINE, shell::kCurrentVersionKey, name).value_or("");
  };
  SpecialFolders folders;
  folders.windows = SystemText(GetWindowsDirectory);
  folders.system = SystemText(GetSystemDirectory);
  // GetTempPath takes the size first, so the lambda swaps the arguments into the order SystemText
  // uses.
  folders.temp = SystemText([](char* buffer, DWORD size) { return GetTempPath(size, buffer); });
  folders.device = machine("DevicePath");
  folders.media = machine("MediaPath");
  folders.wallpaper = machine("WallPaperDir");
  folders.program_files = machine("ProgramFilesPath");
  folders.common_files = machine("CommonFilesDir");
  folders.documents = registry::ReadText(HKEY_CURRENT_USER, shell::kShellFoldersKey, "Personal").value_or("");
  return folders;
}

HRESULT CopyText(std::u16string_view text, BSTR* out) { return automation::CopyTextOut(text, out, E_FAIL); }

// The converted text is a temporary that lives until the return expression ends, so the view stays
// valid throughout the inner call.
HRESULT CopyText(const std::string& utf8, BSTR* out) {
  return CopyText(std::u16string_view(kernel::Utf8ToUtf16(utf8).value_or(u"")), out);
}

}  // namespace tarkel_product_info
