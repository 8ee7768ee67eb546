// What the login component keeps in the user's registry: the temporary key
// of the last login (protected, so that only the same user can read it back)
// and the login settings. Both keys carry the main program's major version:
//   Software\Velmora Corporation\ZendraNet\<major>.0\ZenNet      TempKey
//   Software\Velmora Corporation\ZendraNet\<major>.0\Rivurudev   ServerName, CgiPath, DummyLogin
#pragma once

#include <string>
#include <string_view>

namespace tarkel_rivurudev {

// The first number of a version text such as "1, 0, 0, 1"; 0 when the text
// does not begin with a number that fits.
int MajorVersionOf(std::u16string_view version);

std::string TempKeyPath(int major);
std::string SettingsPath(int major);

// The stored temporary key, read afresh: a protected value is opened, a text
// value taken as it is; empty when the key or value is missing or cannot be
// read.
std::u16string ReadTempKey(int major);
// Stores `key` protected (its Japanese code page bytes), creating the
// registry key when missing; false, with the old value kept, on failure.
bool WriteTempKey(int major, std::u16string_view key);

struct LoginSettings {
  std::u16string server_name;
  std::u16string cgi_path;
  bool dummy_login = false;
};

// The settings key's values over the defaults: an empty text, or one of 512
// bytes or more, is not read (the default stays); DummyLogin counts only as
// the number 1.
LoginSettings ReadLoginSettings(int major);

// The login server asked when the settings name none: the deployment sets
// ServerName; without it the login service on this computer is asked.
inline constexpr char16_t kDefaultServerName[] = u"localhost";
inline constexpr char16_t kDefaultCgiPath[] = u"/cgi-bin";

}  // namespace tarkel_rivurudev
