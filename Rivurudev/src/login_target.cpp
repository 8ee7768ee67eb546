/*
 * Composes a request target by checking the server name and path first, then copying them as they
 * are, and adding each query value converted to code page 932 and percent-encoded. The order
 * matters: the plain narrowing to char and the unchecked use of the port rest on those checks. A
 * value that cannot be converted or a URL over the limit gives no target at all, so a caller does
 * not get a partial one.
 */
#include "login_target.h"

#include <inet/url.h>
#include <kernel/codepage.h>

#include <algorithm>

namespace rivurudev {
namespace {

constexpr uint32_t kMaxPort = 65535;

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsHostChar(char16_t c) { return IsAsciiAlnum(c) || c == u'.' || c == u'-'; }

bool IsPathChar(char16_t c) { return IsAsciiAlnum(c) || c == u'-' || c == u'_' || c == u'.' || c == u'~' || c == u'/'; }

bool IsUnreserved(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// The port of "host:port" (0 when none is written); nullopt when malformed.
std::optional<uint16_t> PortOf(std::u16string_view port) {
  // Five digits at most keep the value at 99999 or less, so it cannot wrap before the range check;
  // "00080" passes as 80.
  if (port.empty() || port.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char16_t c : port) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value == 0 || value > kMaxPort) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::string Ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

}  // namespace

bool IsValidServerName(std::u16string_view name) {
  const size_t colon = name.find(u':');
  const std::u16string_view host = name.substr(0, colon);
  if (host.empty() || host.size() > inet::kMaxHostLength || !std::all_of(host.begin(), host.end(), IsHostChar)) {
    return false;
  }
  // A colon must be followed by a port: "host:" fails on the empty text, and "a:1:2" on its second
  // colon, which is not a digit.
  return colon == std::u16string_view::npos || PortOf(name.substr(colon + 1)).has_value();
}

bool IsValidCgiPath(std::u16string_view path) {
  return path.empty() || (path.front() == u'/' && std::all_of(path.begin(), path.end(), IsPathChar));
}

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    if (IsUnreserved(c)) {
      out += c;
    } else {
      // Bytes from 0x80 up may be negative as char; unsigned, 0x83 gives the indexes 8 and 3,
      // hence "%83".
      const auto byte = static_cast<unsigned char>(c);
      out += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return out;
}

std::optional<LoginTarget> BuildLoginTarget(bool https, std::u16string_view server_name, std::u16string_view cgi_path,
                                            std::string_view program, std::initializer_list<QueryValue> query) {
  if (!IsValidServerName(server_name) || !IsValidCgiPath(cgi_path)) return std::nullopt;
  LoginTarget target;
  target.scheme = https ? inet::Scheme::Https : inet::Scheme::Http;
  const size_t colon = server_name.find(u':');
  target.host = Ascii(server_name.substr(0, colon));
  if (colon != std::u16string_view::npos) target.port = *PortOf(server_name.substr(colon + 1));
  target.object = Ascii(cgi_path) + "/" + std::string(program) + "?";
  const char* separator = "";
  for (const auto& [name, value] : query) {
    const auto bytes = kernel::Utf16ToCp932(value);
    if (!bytes) return std::nullopt;
    target.object += separator + std::string(name) + "=" + PercentEncode(*bytes);
    separator = "&";
  }
  // server_name is counted whole, with its colon and port, because target.host holds only the part
  // before them.
  const size_t url_length = (https ? 8 : 7) + server_name.size() + target.object.size();  // "http[s]://"
  if (url_length > kMaxUrlLength) return std::nullopt;
  return target;
}

}  // namespace rivurudev
