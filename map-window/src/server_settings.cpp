/*
 * Reads the map server addresses and port from the current user's registry, under a key that
 * depends on the product's major version. ReadServerSettings starts from the defaults and replaces
 * a field only when its stored value is present, of the right type and acceptable, so a bad entry
 * leaves that default in place.
 */
#include <map_window/server_settings.h>

#include <kernel/codepage.h>
#include <registry/registry.h>

#include <cstdio>
#include <optional>

namespace map_window {
namespace {

// Registry texts are read into a buffer of this many bytes, terminator
// included; a longer value counts as absent.
constexpr DWORD kValueBuffer = 512;

std::optional<std::string> QueryText(HKEY key, const char* name) {
  char buffer[kValueBuffer];
  DWORD size = sizeof(buffer);
  DWORD type = REG_NONE;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The reported size counts the terminator, so "abc" comes back as 4 and yields 3 characters; the
  // test for 0 stops the subtraction from wrapping.
  return std::string(buffer, size > 0 ? size - 1 : 0);
}

std::optional<DWORD> QueryNumber(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = REG_NONE;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_DWORD) return std::nullopt;
  return value;
}

// A missing, undecodable or refused value leaves *url as it was.
void ReplaceUrl(HKEY key, const char* name, std::u16string* url) {
  const std::optional<std::string> text = QueryText(key, name);
  if (!text) return;
  const std::optional<std::u16string> value = kernel::Utf8ToUtf16(*text);
  if (value && IsAcceptedServerUrl(*value)) *url = *value;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only `text` is lowered, so `prefix` has to be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

int ProductMajorVersion(std::u16string_view version) {
  const std::string text = kernel::Utf16ToUtf8Lossy(version);
  int major = 0, minor = 0, build = 0, revision = 0;
  // One number is enough: "6, 0, 1, 2" and "6.0" both give 6, while empty or non-numeric text
  // gives 0.
  if (std::sscanf(text.c_str(), "%d, %d, %d, %d", &major, &minor, &build, &revision) < 1) return 0;
  return major;
}

std::string MapSettingsKeyPath(int major_version) {
  return "Software\\Velmora Corporation\\ZendraNet\\" + std::to_string(major_version) + ".0\\Map";
}

bool IsAcceptedServerUrl(std::u16string_view url) {
  std::u16string_view rest;
  if (StartsWithNoCase(url, u"http://"))
    rest = url.substr(7);
  else if (StartsWithNoCase(url, u"https://"))
    rest = url.substr(8);
  else
    return false;
  const std::u16string_view authority = rest.substr(0, rest.find_first_of(u"/?#"));
  if (authority.empty() || authority.front() == u':') return false;
  return authority.find(u'@') == std::u16string_view::npos;
}

ServerSettings ReadServerSettings(int major_version, PortSetting port) {
  ServerSettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, MapSettingsKeyPath(major_version).c_str(), 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS)
    return settings;
  ReplaceUrl(key, "MapURL", &settings.map_url);
  ReplaceUrl(key, "ScaleURL", &settings.scale_url);
  ReplaceUrl(key, "DivisionURL", &settings.division_url);
  if (port == PortSetting::kRead) {
    const std::optional<DWORD> number = QueryNumber(key, "Port");
    // Ports above 32767 turn negative in the SHORT: 50000 is held as -15536, and a cast to an
    // unsigned 16-bit type restores it.
    if (number && *number >= 1 && *number <= 65535) settings.port = static_cast<SHORT>(*number);
  }
  RegCloseKey(key);
  return settings;
}

}  // namespace map_window
