// The user's own key: read from the key file, made there on first use.
#pragma once

#include <base/types.h>

#include <array>
#include <cstdint>
#include <optional>

namespace protect::detail {

using Key = std::array<uint8_t, 32>;

// The user's key. With `create`, a missing key file (and its folder) is made
// first. nullopt with the last error set when the folder or file is refused
// (ERROR_ACCESS_DENIED), missing or unreadable (ERROR_CANTREAD), or cannot be
// made (ERROR_CANTWRITE).
std::optional<Key> LoadUserKey(bool create);

}  // namespace protect::detail
