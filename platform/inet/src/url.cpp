/*
 * Splits, normalizes and checks URLs in stages. SplitUrl cuts the text into views, CanonicalizeUrl
 * escapes and resolves the path and joins the pieces again, and CrackUrl checks host, port and
 * length and copies the parts out. ResolveLocation builds an absolute URL from the base and the
 * location and sends it through both, so a redirect target meets the same rules as a first URL.
 * CanonicalizeUrl does not check the authority; a bad host or port shows only in CrackUrl.
 */
#include <inet/url.h>

#include <algorithm>
#include <string>
#include <vector>

namespace inet {
namespace {

// The members are views into the URL given to SplitUrl, which has to outlive them.
struct UrlParts {
  Scheme scheme;
  std::string_view authority;
  std::string_view path;
  std::string_view tail;  // from '?' or '#' on
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<UrlParts> SplitUrl(std::string_view url) {
  const size_t mark = url.find("://");
  if (mark == std::string_view::npos) return std::nullopt;
  std::string scheme(url.substr(0, mark));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), Lower);
  UrlParts parts{};
  if (scheme == "http") {
    parts.scheme = Scheme::Http;
  } else if (scheme == "https") {
    parts.scheme = Scheme::Https;
  } else {
    return std::nullopt;
  }
  std::string_view rest = url.substr(mark + 3);
  const size_t path_start = std::min(rest.find_first_of("/?#"), rest.size());
  parts.authority = rest.substr(0, path_start);
  rest.remove_prefix(path_start);
  const size_t tail_start = std::min(rest.find_first_of("?#"), rest.size());
  parts.path = rest.substr(0, tail_start);
  parts.tail = rest.substr(tail_start);
  return parts;
}

// '%' is not in the set, so existing escapes stay as they are and escaping a second time changes
// nothing. The parameter is unsigned so that bytes from 0x80 up compare as large values.
bool IsUnsafe(unsigned char c) {
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  return c <= 0x20 || c >= 0x7F || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos;
}

// Works byte by byte: a space becomes "%20", and a character of two UTF-8 bytes becomes two
// escapes.
std::string EscapeUnsafe(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (IsUnsafe(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Removes "." and ".." segments; ".." never climbs above the root.
std::string RemoveDotSegments(std::string_view path) {
  // "/a/./b/../c" collects a, b, drops b and adds c, giving "/a/c".
  std::vector<std::string_view> segments;
  size_t start = 1;  // the path begins with '/'
  // A final dot segment names a folder, so the slash is kept: "/a/b/.." gives "/a/", not "/a".
  bool ends_in_folder = false;
  // With <= a path ending in '/' yields one more, empty segment, which restores the slash on
  // joining: "/a/" stays "/a/".
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == ".") {
      ends_in_folder = last;
    } else if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      ends_in_folder = last;
    } else {
      segments.push_back(segment);
      ends_in_folder = false;
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : segments) {
    out += '/';
    out += segment;
  }
  if (ends_in_folder || out.empty()) out += '/';
  return out;
}

bool IsHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsAddressByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

struct HostAndPort {
  std::string host;
  uint16_t port = 0;  // 0: none written
};

// A written port: decimal, 1 to 65535; an empty one counts as none.
std::optional<uint16_t> PortOf(std::string_view text) {
  if (text.empty()) return uint16_t{0};
  // At most five digits keep stoul from overflowing, and the digit check keeps it from throwing:
  // 65536 gets through to the range check below, "000080" does not.
  if (text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const unsigned long value = std::stoul(std::string(text));
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// The host and port of an authority "[user[:password]@]host[:port]".
std::optional<HostAndPort> HostAndPortOf(std::string_view authority) {
  // The last '@' ends the user information, which is dropped: "u:p@h:81" gives host "h" and port
  // 81.
  const size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view port_text;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    // Skips the ':' if there is one; `after` is empty for "[::1]", and a start of 1 would then
    // throw.
    port_text = after.substr(std::min<size_t>(1, after.size()));
    // The brackets stay part of the host, so it can be put in front of ":port" again.
    host = host.substr(0, close + 1);
    if (host.size() < 3 || !std::all_of(host.begin() + 1, host.end() - 1, IsAddressByte)) return std::nullopt;
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) port_text = host.substr(colon + 1);
    // Cut at the first colon, so "h:80:90" leaves the port text "80:90", which PortOf refuses.
    host = host.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostByte)) return std::nullopt;
  }
  if (host.size() > kMaxHostLength) return std::nullopt;
  const auto port = PortOf(port_text);
  if (!port) return std::nullopt;
  return HostAndPort{std::string(host), *port};
}

// Whether the text starts with a scheme name and ':' (an absolute URL).
bool HasScheme(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  const std::string_view name = text.substr(0, colon);
  const auto is_scheme_byte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  return std::all_of(name.begin(), name.end(), is_scheme_byte);
}

std::string_view SchemeName(Scheme scheme) { return scheme == Scheme::Https ? "https" : "http"; }

}  // namespace

// The fragment stays in the result; CrackUrl is what drops it.
std::optional<std::string> CanonicalizeUrl(std::string_view url) {
  const auto parts = SplitUrl(url);
  if (!parts) return std::nullopt;
  std::string out(SchemeName(parts->scheme));
  out += "://";
  out += parts->authority;
  out += RemoveDotSegments(parts->path.empty() ? std::string("/") : EscapeUnsafe(parts->path));
  out += EscapeUnsafe(parts->tail);
  return out;
}

std::optional<CrackedUrl> CrackUrl(std::string_view url) {
  const auto parts = SplitUrl(url);
  if (!parts) return std::nullopt;
  auto authority = HostAndPortOf(parts->authority);
  if (!authority) return std::nullopt;
  CrackedUrl cracked{parts->scheme, std::move(authority->host), std::string(parts->path.empty() ? "/" : parts->path),
                     authority->port};
  const std::string_view query = parts->tail.substr(0, parts->tail.find('#'));
  cracked.object += query;
  // Counts path and query without the fragment; exactly kMaxObjectLength bytes still pass.
  if (cracked.object.size() > kMaxObjectLength) return std::nullopt;
  return cracked;
}

std::optional<CrackedUrl> ResolveLocation(const CrackedUrl& base, std::string_view location) {
  while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) location.remove_prefix(1);
  std::string absolute;
  // A location with another scheme, such as "mailto:x", takes this branch and then fails in
  // CanonicalizeUrl.
  if (HasScheme(location)) {
    absolute = location;
  } else {
    absolute = std::string(SchemeName(base.scheme)) + ":";
    if (location.substr(0, 2) == "//") {
      absolute += location;
    } else {
      absolute += "//" + base.host;
      if (base.port != 0) absolute += ":" + std::to_string(base.port);
      if (location.empty() || location.front() != '/') {
        // The query is cut off first because it may hold slashes: from "/a/b?x=/y" the folder is
        // "/a/", and the location "c" leads to "/a/c".
        const std::string_view base_path = std::string_view(base.object).substr(0, base.object.find('?'));
        absolute += base_path.substr(0, base_path.rfind('/') + 1);
      }
      absolute += location;
    }
  }
  const auto canonical = CanonicalizeUrl(absolute);
  if (!canonical) return std::nullopt;
  return CrackUrl(*canonical);
}

}  // namespace inet
