/*
 * Compares versions lexicographically through tuples, so 4.9.9 fails and 5.0.0 passes.
 */
#include "browser_check.h"

#include <tuple>

namespace zennet {

bool BrowserVersionSupported(const std::optional<BrowserVersion>& version) {
  return version && std::tie(version->major, version->minor, version->build) >= std::tuple(5u, 0u, 0u);
}

}  // namespace zennet
