// One reply document out of the replies of several queries (a search whose
// restrictions are joined by "or" runs one query per alternative): the
// elements inside the root of each later reply are added at the end of the
// first reply's root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarkel_search {

// nullopt when a reply has no root element to take the elements from.
std::optional<std::string> MergeReplies(const std::vector<std::string>& replies);

}  // namespace tarkel_search
