// URLs as the HTTP client takes them: canonical form (unsafe bytes of the
// path escaped, dot segments resolved, everything from '?' or '#' left as it
// is) and the parts a request needs (scheme, host, path with query).
#pragma once

#include <inet/inet.h>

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
};

// nullopt for anything but an absolute http or https URL.
std::optional<std::string> CanonicalizeUrl(std::string_view url);
// Cracks a canonical URL. The port written in the URL is ignored. nullopt
// when the scheme is not http or https, the host is empty, holds bytes a host
// cannot hold, or is longer than kMaxHostLength, or the path with its query
// is longer than kMaxObjectLength.
std::optional<CrackedUrl> CrackUrl(std::string_view url);
// Where a redirect's Location leads from `base`: an absolute URL, one
// relative to the scheme, the host, or the base's folder.
std::optional<CrackedUrl> ResolveLocation(const CrackedUrl& base, std::string_view location);

}  // namespace inet
