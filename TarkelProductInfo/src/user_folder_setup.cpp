#include "user_folder_setup.h"

#include <kernel/file.h>
#include <shell/path.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>

namespace tarkel_product_info {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSubfolders[] = {"Favorites", "Settings", "Palettes", "Data"};

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Copies every regular file of `from` into the existing folder `to`; other
// entries (folders, devices, the "." and ".." entries) are skipped. Fails on
// the first copy that fails, and when `from` cannot be searched.
bool Fill(const std::string& from, const std::string& to) {
  if (from.empty()) return false;
  WIN32_FIND_DATA entry;
  HANDLE find = FindFirstFile(shell::PathAppend(from, "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::string source = shell::PathAppend(from, entry.cFileName);
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsRegularFile(source)) continue;
    const std::string target = shell::PathAppend(to, entry.cFileName);
    ok = CopyFile(source.c_str(), target.c_str(), TRUE) &&
         SetFileAttributes(target.c_str(), GetFileAttributes(target.c_str()) & ~FILE_ATTRIBUTE_READONLY);
  } while (ok && FindNextFile(find, &entry));
  FindClose(find);
  return ok;
}

// Removes a partly built folder.
void Discard(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Builds the folder `path` under a temporary name beside it with `build`,
// then renames it into place. When the rename finds `path` already made (by
// another start at the same moment), that folder is used.
template <typename Build>
bool CreateFilled(const std::string& path, Build build) {
  const fs::path target(path);
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  if (mkdtemp(temporary.data()) == nullptr) return false;
  if (!build(temporary) || !MoveFile(temporary.c_str(), path.c_str())) {
    Discard(temporary);
    return IsDirectory(path);
  }
  return true;
}

bool MakePrivateDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

}  // namespace

UserFolders SetUpUserFolders(const std::string& documents, const std::string& defaults) {
  if (documents.empty()) return {};
  UserFolders folders;
  folders.base = shell::PathAppend(documents, "Velmora ZendraNet");
  std::string* const paths[] = {&folders.favorites, &folders.settings, &folders.palettes, &folders.data};
  const auto default_of = [&](const char* name) {
    return defaults.empty() ? std::string() : shell::PathAppend(defaults, name);
  };

  if (!IsDirectory(folders.base)) {
    std::error_code error;
    fs::create_directories(documents, error);
    const bool made = !error && CreateFilled(folders.base, [&](const std::string& temporary) {
      for (const char* name : kSubfolders) {
        const std::string sub = shell::PathAppend(temporary, name);
        if (!MakePrivateDirectory(sub) || !Fill(default_of(name), sub)) return false;
      }
      return true;
    });
    if (!made) return {};
  }
  for (size_t i = 0; i < std::size(kSubfolders); ++i) {
    *paths[i] = shell::PathAppend(folders.base, kSubfolders[i]);
    if (IsDirectory(*paths[i])) continue;
    const bool made =
        !fs::exists(fs::symlink_status(*paths[i])) && CreateFilled(*paths[i], [&](const std::string& temporary) {
          return Fill(default_of(kSubfolders[i]), temporary);
        });
    if (!made) paths[i]->clear();
  }
  return folders;
}

}  // namespace tarkel_product_info
