// The proxy list of a root handle: "host[:port]" or "scheme=host[:port]"
// entries separated by spaces or ';'.
#pragma once

#include <inet/inet.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace inet {

// The proxy for a request of `scheme`: the entry named for the scheme, else
// the first unnamed one, as "host:port"; "" when there is none. An entry
// without a port gets `port`, or the scheme's default port when that is 0.
std::string ProxyFor(std::string_view list, Scheme scheme, uint16_t port);

}  // namespace inet
