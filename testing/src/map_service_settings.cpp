/*
 * Fills one key under HKEY_CURRENT_USER with three addresses and a port number, so a test that
 * wants its own registry root must set it before the call.
 */
#include <zn_testing/map_service_settings.h>

#include <registry/registry.h>

#include <string>

namespace zn_testing {

bool PointMapWindowsAt(uint16_t port) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velmora Corporation\\ZendraNet\\0.0\\Map", 0, nullptr, 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::pair<const char*, std::string> urls[] = {
      {"MapURL", "http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?"},
      {"ScaleURL", "http://127.0.0.1/cgi-bin/zendra/GetScaleMask.cgi?"},
      {"DivisionURL", "http://127.0.0.1/cgi-bin/zendra/GetLandName.cgi?"},
  };
  // The size of a REG_SZ value counts the closing zero, so "abc" would be stored as four bytes.
  for (const auto& [name, url] : urls)
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()), url.size() + 1);
  // REG_DWORD data is four bytes long, so the 16-bit port is widened before its address is passed.
  const DWORD port_value = port;
  RegSetValueEx(key, "Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port_value), sizeof port_value);
  RegCloseKey(key);
  return true;
}

}  // namespace zn_testing
