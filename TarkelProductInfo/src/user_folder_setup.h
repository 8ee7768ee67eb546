// Creating the user's data folders from the installed defaults.
#pragma once

#include <string>

namespace tarkel_product_info {

struct UserFolders {
  std::string base;
  std::string favorites;
  std::string settings;
  std::string palettes;
  std::string data;
};

// Makes sure `documents`/"Velmora ZendraNet" and its Favorites, Settings,
// Palettes and Data folders exist, creating a missing one (and any missing
// parent of the base) filled with the files of the same-named folder under
// `defaults`. A folder exists when it is a directory. A missing folder is
// filled under a temporary name beside it and then renamed into place, so a
// failed fill leaves nothing that a later start would take as complete. Only
// regular files are copied, and the copies are made owner-writable; new
// folders are private to the user (0700).
//
// The paths that are in place afterwards; a failed base clears all five, a
// failed subfolder its own.
UserFolders SetUpUserFolders(const std::string& documents, const std::string& defaults);

}  // namespace tarkel_product_info
