/*
 * Keeps the temporary key and the login settings under the current user's registry hive, in paths
 * built from the major version. WriteTempKey converts the key to code page 932 bytes, seals them
 * and stores them as binary; ReadTempKey lets the stored type decide between unsealing and plain
 * text. Reading reports no errors: what cannot be read becomes an empty text or leaves a default.
 */
#include "login_store.h"

#include <kernel/codepage.h>
#include <kernel/local_memory.h>
#include <protect/protect.h>
#include <registry/registry.h>

#include <string.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

namespace tarkel_rivurudev {
namespace {

constexpr char kTempKeyValue[] = "TempKey";
// The size of the buffers the settings are read into, terminating zero included.
constexpr size_t kSettingBufferSize = 512;

// The longest path in use, with an eleven-character number, has 62 characters, so the buffer does
// not cut it.
std::string PathOf(const char* format, int major) {
  char path[128];
  std::snprintf(path, sizeof path, format, major);
  return path;
}

// Closes an opened registry key.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    if (key) RegCloseKey(key);
  }
};

// Asks for the size first and then for the data. A value that grew between the two calls makes the
// second fail and counts as missing; one that shrank is trimmed to the size returned.
std::optional<std::vector<BYTE>> QueryValue(HKEY key, const char* name, DWORD* type) {
  DWORD size = 0;
  if (RegQueryValueEx(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> data(size);
  if (RegQueryValueEx(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  data.resize(size);
  return data;
}

std::u16string FromCp932(std::string_view bytes) { return kernel::Cp932ToUtf16(bytes).value_or(u""); }

// Opens a protected value; empty when it is not one of this user's.
std::u16string Unprotected(const std::vector<BYTE>& sealed) {
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return u"";
  std::u16string key = FromCp932({reinterpret_cast<const char*>(out.pbData), out.cbData});
  // The opened bytes are the plain key, so they are wiped before the memory goes back; LocalFree
  // matches the allocation made by CryptUnprotectData.
  explicit_bzero(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return key;
}

}  // namespace

// Reads a number at the start and ignores what follows: "1, 0, 0, 1" gives 1 and " +7.2" gives 7,
// while "99999999999" overflows and gives 0. Only the first 32 characters are looked at, and
// non-ASCII ones become '?', which ends the number.
int MajorVersionOf(std::u16string_view version) {
  std::string text;
  for (char16_t c : version.substr(0, 32)) text += c < 0x80 ? static_cast<char>(c) : '?';
  const size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) return 0;
  const char* first = text.data() + start;
  // from_chars does not accept a leading plus sign, so it is skipped by hand.
  if (*first == '+') ++first;
  int major = 0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), major);
  return error == std::errc() ? major : 0;
}

std::string TempKeyPath(int major) { return PathOf("Software\\Velmora Corporation\\ZendraNet\\%d.0\\ZenNet", major); }

std::string SettingsPath(int major) {
  return PathOf("Software\\Velmora Corporation\\ZendraNet\\%d.0\\Rivurudev", major);
}

std::u16string ReadTempKey(int major) {
  OpenKey opened;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, TempKeyPath(major).c_str(), 0, KEY_QUERY_VALUE, &opened.key) != ERROR_SUCCESS)
    return u"";
  DWORD type = REG_NONE;
  std::optional<std::vector<BYTE>> data = QueryValue(opened.key, kTempKeyValue, &type);
  if (!data) return u"";
  if (type == REG_SZ) {
    // The registry counts the terminating zero in the size, and a value may be stored without one,
    // so the text is cut at the first zero if there is one.
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    return kernel::Utf8ToUtf16Lossy(text.substr(0, text.find('\0')));
  }
  if (type != REG_BINARY) return u"";
  std::u16string key = Unprotected(*data);
  explicit_bzero(data->data(), data->size());
  return key;
}

bool WriteTempKey(int major, std::u16string_view key) {
  std::string bytes = kernel::Utf16ToCp932(key).value_or("");
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB sealed{};
  const BOOL protected_ok =
      CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed);
  // Done before the result is examined, so the plain bytes are wiped on failure too.
  explicit_bzero(bytes.data(), bytes.size());
  if (!protected_ok) return false;
  OpenKey created;
  bool written =
      RegCreateKeyEx(HKEY_CURRENT_USER, TempKeyPath(major).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                     nullptr, &created.key, nullptr) == ERROR_SUCCESS &&
      RegSetValueEx(created.key, kTempKeyValue, 0, REG_BINARY, sealed.pbData, sealed.cbData) == ERROR_SUCCESS;
  LocalFree(sealed.pbData);
  return written;
}

LoginSettings ReadLoginSettings(int major) {
  LoginSettings settings{kDefaultServerName, kDefaultCgiPath, false};
  const std::string path = SettingsPath(major);
  const auto text = [&](const char* name, std::u16string* out) {
    const std::optional<std::string> value = registry::ReadText(HKEY_CURRENT_USER, path, name);
    // 511 bytes still fit with the terminating zero; 512 do not, and the default stays.
    if (value && !value->empty() && value->size() < kSettingBufferSize) *out = kernel::Utf8ToUtf16Lossy(*value);
  };
  text("ServerName", &settings.server_name);
  text("CgiPath", &settings.cgi_path);
  OpenKey opened;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &opened.key) == ERROR_SUCCESS) {
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value longer than four bytes fails the query, and another type or a number such as 2 fails
    // the later tests; each leaves dummy_login false.
    settings.dummy_login = RegQueryValueEx(opened.key, "DummyLogin", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                           &size) == ERROR_SUCCESS &&
                           type == REG_DWORD && value == 1;
  }
  return settings;
}

}  // namespace tarkel_rivurudev
