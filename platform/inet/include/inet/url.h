// URLs as the HTTP client takes them: canonical form (bytes that cannot stand
// in a request line escaped, dot segments of the path resolved) and the parts
// a request needs (scheme, host, port, path with query).
#pragma once

#include <inet/inet.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inet {

inline constexpr size_t kMaxHostLength = 255;
inline constexpr size_t kMaxObjectLength = 255;

struct CrackedUrl {
  Scheme scheme = Scheme::Http;
  std::string host;    // without user information and port
  std::string object;  // path and query, never empty; the fragment is dropped
  uint16_t port = 0;   // the port written in the URL; 0 when none is
};

// nullopt for anything but an absolute http or https URL.
std::optional<std::string> CanonicalizeUrl(std::string_view url);
// Cracks a canonical URL. nullopt when the scheme is not http or https, the
// host is empty, holds bytes a host cannot hold, or is longer than
// kMaxHostLength, the port is not a number from 1 to 65535, or the path with
// its query is longer than kMaxObjectLength.
std::optional<CrackedUrl> CrackUrl(std::string_view url);
// Where a redirect's Location leads from `base`: an absolute URL, one
// relative to the scheme, the host, or the base's folder. A location on the
// base's host and port (relative to the host or the folder) keeps the base's
// port; an absolute or scheme-relative one has the port it writes, if any.
std::optional<CrackedUrl> ResolveLocation(const CrackedUrl& base, std::string_view location);

}  // namespace inet
