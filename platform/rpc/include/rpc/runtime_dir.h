// The per-user folder that holds the local servers' sockets and start locks.
// It must be private to the user (a real folder, owned by the user, that no one
// else may enter or list), or another user could listen in a server's place.
// Clients and servers of one user find the same folder because they choose it
// by the same rule from the same environment.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace rpc {

// True when `dir` is a real directory (not a link) owned by this user that
// no one else may enter or list.
bool IsPrivateDir(const std::filesystem::path& dir);

// Where the folder may be, in order: "zendranet" in $XDG_RUNTIME_DIR when that
// folder exists; "/tmp/zendranet-<uid>"; "zendranet-run" in the user's cache
// folder ($XDG_CACHE_HOME or ~/.cache), which no other user can make first.
std::vector<std::filesystem::path> RuntimeDirChoices();
// The first of `choices` that is, or is made (mode 0700, with any missing
// parents), private to this user; nothing when none is.
std::optional<std::filesystem::path> FirstPrivateDir(const std::vector<std::filesystem::path>& choices);
// The first private one of RuntimeDirChoices(): a runtime folder that does
// not exist, or one that another user made first, is passed over.
std::optional<std::filesystem::path> RuntimeDir();

}  // namespace rpc
