// A private registry and file-system root laid out like an installation:
// <root>/install/{System/ZenNet and its icon, Defaults, Skin} with the build tree's
// installed defaults, and the user's documents folder at <root>/docs/of user
// (not created), recorded in the registry where the components read them.
#pragma once

#include <automation/bstr.h>
#include <base/hresult.h>
#include <kernel/codepage.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace product_info_test {

void SetText(HKEY root, const std::string& path, const char* name, const std::string& value);

// The text a BSTR getter gives, or "<failed>".
template <typename Object, typename Getter>
std::string Text(Object& object, Getter getter) {
  BSTR text = nullptr;
  if (FAILED((object.*getter)(&text))) return "<failed>";
  std::string utf8 = kernel::Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text))).value();
  SysFreeString(text);
  return utf8;
}

class InstalledRoot : public ::testing::Test {
 protected:
  explicit InstalledRoot(bool copy_build_registry = false);

  std::filesystem::path install() const { return dir_.path() / "install"; }
  std::filesystem::path defaults() const { return install() / "Defaults"; }
  std::filesystem::path docs() const { return dir_.path() / "docs" / "of user"; }
  std::filesystem::path user() const { return docs() / "Velmora ZendraNet"; }

  zn_testing::TempDir dir_;
  zn_testing::ScopedRegistryRoot registry_;
};

}  // namespace product_info_test
