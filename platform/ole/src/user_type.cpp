/*
 * Finds the display name of a class registered under CLSID and returns it as UTF-16 text that the
 * caller frees with CoTaskMemFree. The name stored for the requested form is tried first, then the
 * class key's own text. After the argument check the out pointer is cleared, and it is set again
 * only on success.
 */
#include <com/taskmem.h>
#include <kernel/codepage.h>
#include <ole/control.h>
#include <registry/registry.h>

#include <cstring>
#include <string>

namespace {

// The text of a key's own value, empty when it has none.
std::string ReadText(HKEY key, const char* sub_key) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(key, sub_key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::string text;
  // The stored size counts the terminator, so a size of 1 is an empty string and is treated like
  // no value.
  if (RegQueryValueEx(opened, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 1) {
    text.resize(size);
    if (RegQueryValueEx(opened, "", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS)
      text.resize(text.find('\0'));
    else
      text.clear();
  }
  RegCloseKey(opened);
  return text;
}

}  // namespace

HRESULT OleRegGetUserType(REFCLSID clsid, DWORD dwFormOfType, LPOLESTR* pszUserType) {
  if (!pszUserType) return E_INVALIDARG;
  *pszUserType = nullptr;
  HKEY class_key = nullptr;
  const std::string path = "CLSID\\" + com::FormatGuid(clsid);
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &class_key) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  std::string name = ReadText(class_key, ("AuxUserType\\" + std::to_string(dwFormOfType)).c_str());
  if (name.empty()) name = ReadText(class_key, "");
  RegCloseKey(class_key);
  if (name.empty()) return REGDB_E_READREGDB;
  const std::u16string text = kernel::Utf8ToUtf16Lossy(name);
  // One extra unit makes room for the terminator, which the copy below takes from c_str().
  auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  *pszUserType = out;
  return S_OK;
}
