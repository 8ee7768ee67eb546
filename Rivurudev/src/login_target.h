// Where a login request goes: the server and port, and the path with its
// query, built from the client's settings and the request's values. The
// settings are checked before they go into a URL: the server name must be a
// host name with an optional port, and the path prefix a path of plain
// characters, so that neither can change what the URL means.
#pragma once

#include <inet/inet.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rivurudev {

// The longest URL sent; a longer one is refused rather than cut, since a cut
// would send a credential altered.
inline constexpr size_t kMaxUrlLength = 1023;

// Whether `name` is "host" or "host:port": a host of letters, digits, dots
// and hyphens (at most 255), a port from 1 to 65535.
bool IsValidServerName(std::u16string_view name);
// Whether `path` is empty or a "/"-led path of letters, digits and "-_.~/".
bool IsValidCgiPath(std::u16string_view path);

// Bytes other than letters, digits and "-_.~" as "%XX", upper-case hex.
std::string PercentEncode(std::string_view bytes);

struct LoginTarget {
  inet::Scheme scheme = inet::Scheme::Http;
  std::string host;
  uint16_t port = 0;   // 0: the scheme's default
  std::string object;  // path prefix, "/", program, "?", query
};

using QueryValue = std::pair<std::string_view, std::u16string_view>;  // name, value

// The target of `program` with `query` (values in code page 932,
// percent-encoded; pairs joined by "&"). nullopt when the server name or the
// path prefix is not valid, a value holds a character code page 932 cannot
// represent, or the whole URL would be longer than kMaxUrlLength.
std::optional<LoginTarget> BuildLoginTarget(bool https, std::u16string_view server_name, std::u16string_view cgi_path,
                                            std::string_view program, std::initializer_list<QueryValue> query);

}  // namespace rivurudev
