/*
 * Picks one proxy in a single pass from left to right and completes it with a port. For Https,
 * "a:1;https=b" first sets unnamed to "a:1", then chosen to "b", which wins and gets a port
 * appended.
 */
#include <inet/proxy_list.h>

#include <algorithm>

namespace inet {
namespace {

// Whether a proxy's address "[scheme://]host[:port]" writes a port.
bool HasPort(std::string_view address) {
  const size_t mark = address.find("://");
  if (mark != std::string_view::npos) address.remove_prefix(mark + 3);
  // Colons inside the brackets of an IPv6 address do not mark a port: "[::1]" has none,
  // "[::1]:8080" has one after the ']'.
  const size_t close = address.rfind(']');
  const size_t colon = address.rfind(':');
  return colon != std::string_view::npos && (close == std::string_view::npos || colon > close);
}

}  // namespace

std::string ProxyFor(std::string_view list, Scheme scheme, uint16_t port) {
  const std::string_view wanted = scheme == Scheme::Https ? "https" : "http";
  std::string_view unnamed, chosen;
  while (!list.empty() && chosen.empty()) {
    const size_t end = std::min(list.find_first_of(" ;"), list.size());
    const std::string_view entry = list.substr(0, end);
    // The last entry has no separator after it, so the step is capped at what is left.
    list.remove_prefix(std::min(end + 1, list.size()));
    if (entry.empty()) continue;
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (unnamed.empty()) unnamed = entry;
    } else if (entry.substr(0, equals) == wanted) {
      chosen = entry.substr(equals + 1);
    }
  }
  if (chosen.empty()) chosen = unnamed;
  if (chosen.empty() || HasPort(chosen)) return std::string(chosen);
  return std::string(chosen) + ":" + std::to_string(port != 0 ? port : DefaultPortOf(scheme));
}

}  // namespace inet
