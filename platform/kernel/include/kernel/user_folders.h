// The user's own folders, named as the XDG base directory rules name them.
#pragma once

#include <filesystem>

namespace kernel {

// $HOME, else the home folder of the user's account entry, else "/" (a folder
// made there then fails rather than landing somewhere shared).
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path ConfigFolder();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path CacheFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path DataFolder();

// Creates `folder` and its missing parents, each new one with mode 0700, as
// the user's own folders are made; true when it is a folder afterwards.
bool MakeFolders(const std::filesystem::path& folder);

}  // namespace kernel
