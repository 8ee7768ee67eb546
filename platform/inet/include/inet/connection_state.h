// Whether the computer is connected, shaped like the internet client's
// connection-state calls. The computer counts as online when the kernel's
// route table has a default route that is up, through an interface that is
// up, running and not the loopback. A connection is never reported as a modem
// one, and nothing dials or hangs up: dialling answers the current state.
#pragma once

#include <base/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inet {

inline constexpr DWORD INTERNET_CONNECTION_MODEM = 0x01;
inline constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
inline constexpr DWORD INTERNET_AUTODIAL_FORCE_ONLINE = 1;

// TRUE with INTERNET_CONNECTION_LAN in `*flags` (which may be null) when
// online; FALSE with 0 otherwise. A state forced by OverrideConnectedState
// (inet.h) is answered instead.
BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);
// The current state: there is no dialler.
BOOL InternetAutodial(DWORD flags, uint32_t parent_window);
// Nothing to hang up; TRUE.
BOOL InternetAutodialHangup(DWORD reserved);

// The interfaces that carry a default route marked up in `route_table`, the
// text of /proc/net/route (a header line, then one route a line: interface,
// destination, gateway, flags, ..., mask as whitespace-separated fields, the
// numbers in hexadecimal). Lines that do not read as a route are skipped.
std::vector<std::string> DefaultRouteInterfaces(std::string_view route_table);

// Where the state is read from: the route table's file and the flags
// (IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...) of an interface by name, nullopt
// when there is no such interface.
struct ConnectionSources {
  std::string route_table = "/proc/net/route";
  std::function<std::optional<uint32_t>(const std::string& interface)> interface_flags;
};
// Replaces the sources (default-constructed: the system's again).
void SetConnectionSourcesForTesting(ConnectionSources sources);

}  // namespace inet
