/*
 * Reads the main program's version strings once at creation and keeps them for the getters, while
 * the icon is loaded from its file at each request. Creation succeeds even when the install root,
 * the program or its version data is absent; the fields not reached by then stay empty.
 */
#include "product_info.h"

#include "folders.h"

#include <kernel/version.h>
#include <ole/picture.h>
#include <shell/path.h>

#include <vector>

namespace tarkel_product_info {

namespace {

// The icon sizes the shell hands out, in pixels.
constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;

// The program's icon in that size as a picture; null (and S_OK) when the
// program has no icon.
HRESULT ProgramIcon(const std::string& icon_file, int size, IDispatch** out) {
  // The null check comes first because the next line writes through out, even when there is no
  // icon to load.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (icon_file.empty()) return S_OK;
  const HRESULT hr = ole::LoadIconPicture(icon_file, size, IID_IDispatch, reinterpret_cast<void**>(out));
  // An icon file that cannot be read or is not a valid picture counts as having no icon; other
  // failures reach the caller.
  return hr == CTL_E_PATHFILEACCESSERROR || hr == CTL_E_INVALIDPICTURE ? S_OK : hr;
}

}  // namespace

HRESULT ProductInfo::FinalConstruct() {
  const ProductFolders folders = ReadProductFolders();
  if (folders.system.empty()) return S_OK;  // no install root: the strings stay empty
  const std::string program = shell::PathAppend(folders.system, "ZenNet");
  // Set before the version data is read, so the icon getters still work for a program that has
  // none.
  icon_file_ = program + kIconFileExtension;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(program.c_str(), &handle);
  if (size == 0) return S_OK;
  std::vector<char> block(size);
  if (!GetFileVersionInfo(program.c_str(), handle, size, block.data())) return S_OK;
  const struct {
    const char* name;
    std::u16string* field;
  } kStrings[] = {{"ProductName", &app_name_},
                  {"FileDescription", &description_},
                  {"LegalCopyright", &copyright_},
                  {"ProductVersion", &version_},
                  {"FileVersion", &build_}};
  for (const auto& s : kStrings) {
    // VerQueryValue points value into block instead of copying, so the text must be assigned while
    // block is alive. The length is taken to include the terminator: 7 for "ZenNet" keeps 6
    // characters.
    void* value = nullptr;
    UINT length = 0;
    // The hex digits select one string table by language and code page. Strings stored under
    // another table are not found, and their fields stay empty.
    const std::string query = std::string("\\StringFileInfo\\041104b0\\") + s.name;
    if (VerQueryValue(block.data(), query.c_str(), &value, &length) && length > 0)
      s.field->assign(static_cast<const char16_t*>(value), length - 1);
  }
  return S_OK;
}

HRESULT ProductInfo::get_AppName(BSTR* pVal) { return CopyText(app_name_, pVal); }
HRESULT ProductInfo::get_Description(BSTR* pVal) { return CopyText(description_, pVal); }
HRESULT ProductInfo::get_Copyright(BSTR* pVal) { return CopyText(copyright_, pVal); }
HRESULT ProductInfo::get_LargeIcon(IDispatch** pVal) { return ProgramIcon(icon_file_, kLargeIconSize, pVal); }
HRESULT ProductInfo::get_SmallIcon(IDispatch** pVal) { return ProgramIcon(icon_file_, kSmallIconSize, pVal); }
HRESULT ProductInfo::get_Version(BSTR* pVal) { return CopyText(version_, pVal); }
HRESULT ProductInfo::get_Build(BSTR* pVal) { return CopyText(build_, pVal); }

}  // namespace tarkel_product_info
