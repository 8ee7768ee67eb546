// The settings of the internet request object and the request record built
// from them at the start of each request, in the system code page.
#pragma once

#include <inet/inet.h>
#include <inet/url.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fenric_inet {

struct Settings {
  int16_t server_port = 80;
  std::u16string proxy;
  int16_t proxy_port = 80;  // for a proxy entry that writes no port; 0: the scheme's default
  std::u16string user_name;
  std::u16string password;
  int32_t request_timeout = 0;  // seconds; 0 or less: the client's defaults
  int32_t access_type = inet::INTERNET_OPEN_TYPE_PRECONFIG;
};

// Byte limits of the record's values in the system code page.
inline constexpr size_t kMaxUrlBytes = 2084;
inline constexpr size_t kMaxProxyBytes = 256;
inline constexpr size_t kMaxCredentialBytes = 128;

struct RequestRecord {
  inet::CrackedUrl url;
  uint16_t server_port = 0;
  std::string user_name;
  std::string password;
  inet::InternetOptions internet;  // agent, access type, proxy and time-outs
};

// Converts and checks the settings and the URL; nullopt when a value cannot
// be written in the system code page or does not fit its limit, or the URL
// is not an http or https URL the client can crack.
std::optional<RequestRecord> BuildRequestRecord(const Settings& settings, std::u16string_view url);

}  // namespace fenric_inet
