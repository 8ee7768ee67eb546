// Lists of names, each ended by a zero and the list by a second zero.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fileop {

// The names of `list`, read no further than `limit` bytes; nullopt when the
// list does not end within them. A null list is an empty one.
std::optional<std::vector<std::string>> ReadNameList(const char* list, size_t limit);

}  // namespace fileop
