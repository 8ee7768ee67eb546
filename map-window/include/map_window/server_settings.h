// Where the map windows fetch their maps from: the built-in map server and the
// per-user overrides in the registry key
//   HKEY_CURRENT_USER\Software\Velmora Corporation\ZendraNet\<major>.0\Map
// whose string values "MapURL", "ScaleURL" and "DivisionURL" each replace
// their own URL and whose "Port" replaces the server port.
//
// The login's temporary key travels with every map request, so an override
// is taken only when it cannot send it somewhere unexpected in a malformed
// way: a URL must be http or https with a host and no user info, a port must
// be 1..65535. Anything else, and any text of 512 bytes or more, counts as
// absent and the built-in value stays.
#pragma once

#include <base/types.h>

#include <string>
#include <string_view>

namespace map_window {

// The built-in server (the map, scale-mask and land-name programs, the map
// data update file, the online manual) and its port.
inline constexpr std::u16string_view kBuiltInMapUrl = u"https://localhost/cgi-bin/zendra/GetDisp.cgi?";
inline constexpr std::u16string_view kBuiltInScaleUrl = u"https://localhost/cgi-bin/zendra/GetScaleMask.cgi?";
inline constexpr std::u16string_view kBuiltInDivisionUrl = u"https://localhost/cgi-bin/zendra/GetLandName.cgi?";
inline constexpr std::u16string_view kBuiltInUpdateUrl = u"https://localhost/ZDUpdate.xml";
inline constexpr std::u16string_view kManualUrl = u"https://localhost/manual/0100/om_frame1.html";
inline constexpr SHORT kBuiltInServerPort = 443;

struct ServerSettings {
  std::u16string map_url{kBuiltInMapUrl};
  std::u16string scale_url{kBuiltInScaleUrl};
  std::u16string division_url{kBuiltInDivisionUrl};
  SHORT port = kBuiltInServerPort;
};

// The first number of a product version such as "1, 0, 2, 15"; 0 when the
// version is empty or does not start with a number.
int ProductMajorVersion(std::u16string_view version);

// "Software\Velmora Corporation\ZendraNet\<major>.0\Map".
std::string MapSettingsKeyPath(int major_version);

// Whether a registry URL may replace a built-in one: http or https (any
// case), a host, no user info.
bool IsAcceptedServerUrl(std::u16string_view url);

enum class PortSetting { kRead, kIgnored };

// The built-in settings with the registry's overrides for `major_version`
// applied; without the key, the built-in settings. The sub map passes
// kIgnored: it sets no port.
ServerSettings ReadServerSettings(int major_version, PortSetting port);

}  // namespace map_window
