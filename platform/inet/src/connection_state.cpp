/*
 * Decides whether the machine counts as online: a default route in the IPv4 route table has to
 * lead through an interface that is up, running and not loopback. A state forced in
 * g_connected_override comes before that check and is read without a lock. Otherwise the
 * two-argument InternetGetConnectedState works on a copy of g_sources, reads the route table and
 * goes through the interfaces it names until one qualifies. No result is kept, so an unforced call
 * looks at the sources anew.
 */
#include <inet/connection_state.h>
#include <inet/inet.h>

#include <base/mutex.h>
#include <kernel/regular_file.h>
#include <kernel/unique_fd.h>

#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <cstring>

namespace inet {
namespace {

// The route table is a few lines per interface; more than this is not one.
constexpr size_t kMaxRouteTableSize = 1 << 20;

// -1: not forced; 0 or 1: the state OverrideConnectedState forced.
std::atomic<int> g_connected_override{-1};

base::Mutex g_sources_lock;
ConnectionSources g_sources GUARDED_BY(g_sources_lock);

std::optional<uint32_t> SystemInterfaceFlags(const std::string& interface) {
  ifreq request{};
  // The name must leave room for a zero byte: in a 16-byte ifr_name at most 15 characters fit, and
  // the zeroed request supplies the terminator.
  if (interface.empty() || interface.size() >= sizeof request.ifr_name) return std::nullopt;
  std::memcpy(request.ifr_name, interface.data(), interface.size());
  const kernel::UniqueFd socket_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket_fd || ::ioctl(socket_fd.get(), SIOCGIFFLAGS, &request) != 0) return std::nullopt;
  // ifr_flags is a signed short; the step through uint16_t keeps 0x8000 as 0x8000 instead of
  // widening it to 0xFFFF8000.
  return static_cast<uint16_t>(request.ifr_flags);
}

ConnectionSources Sources() {
  base::MutexLock lock(g_sources_lock);
  // Working on a copy lets the file read and the flags callback run after the lock is released.
  ConnectionSources sources = g_sources;
  if (!sources.interface_flags) sources.interface_flags = SystemInterfaceFlags;
  return sources;
}

// The whitespace-separated fields of one line.
std::vector<std::string_view> FieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

std::optional<uint32_t> Hex(std::string_view text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The whole text has to be hex digits. This also drops the table's heading line: "Destination"
  // parses as DE and stops at the 's', so it gives nullopt.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool Online() {
  const ConnectionSources sources = Sources();
  std::string table;
  if (!kernel::ReadRegularFile(sources.route_table.c_str(), kMaxRouteTableSize, &table)) return false;
  for (const std::string& interface : DefaultRouteInterfaces(table)) {
    const std::optional<uint32_t> flags = sources.interface_flags(interface);
    if (flags && (*flags & IFF_UP) && (*flags & IFF_RUNNING) && !(*flags & IFF_LOOPBACK)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> DefaultRouteInterfaces(std::string_view route_table) {
  // Field positions of /proc/net/route.
  constexpr size_t kInterface = 0, kDestination = 1, kFlags = 3, kMask = 7;
  std::vector<std::string> interfaces;
  size_t at = 0;
  while (at < route_table.size()) {
    const size_t end = std::min(route_table.find('\n', at), route_table.size());
    const std::vector<std::string_view> fields = FieldsOf(route_table.substr(at, end - at));
    at = end + 1;
    if (fields.size() <= kMask) continue;
    const auto destination = Hex(fields[kDestination]);
    const auto flags = Hex(fields[kFlags]);
    const auto mask = Hex(fields[kMask]);
    // A default route has destination and mask 0, as in "eth0 00000000 0101A8C0 0003 0 0 0
    // 00000000", where flags 3 include RTF_UP. A field that did not parse is nullopt, which never
    // equals 0u. An interface with two such routes is listed twice.
    if (destination == 0u && mask == 0u && flags && (*flags & RTF_UP)) interfaces.emplace_back(fields[kInterface]);
  }
  return interfaces;
}

void SetConnectionSourcesForTesting(ConnectionSources sources) {
  base::MutexLock lock(g_sources_lock);
  g_sources = std::move(sources);
}

// Only a forced offline state makes this false; unlike the overload below, it does not look at the
// route table.
bool InternetGetConnectedState() { return g_connected_override.load() != 0; }

void OverrideConnectedState(std::optional<bool> connected) {
  g_connected_override = connected ? (*connected ? 1 : 0) : -1;
}

BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
  const int forced = g_connected_override.load();
  const bool online = forced >= 0 ? forced == 1 : Online();
  if (flags) *flags = online ? INTERNET_CONNECTION_LAN : 0;
  return online ? TRUE : FALSE;
}

BOOL InternetAutodial(DWORD, uint32_t) { return InternetGetConnectedState(nullptr, 0); }

BOOL InternetAutodialHangup(DWORD) { return TRUE; }

}  // namespace inet
