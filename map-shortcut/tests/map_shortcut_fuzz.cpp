// Any bytes as a map shortcut file, and any text as one of its numbers.
#include <map_shortcut/map_shortcut.h>

#include "document.h"

#include <com/activation.h>
#include <com/class_factory.h>
#include <com/guid.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <cstdio>
#include <string>

namespace {

// "Microsoft.XMLDOM" names the document class, which this process serves.
struct InProcessDocument {
  zn_testing::ScopedRegistryRoot registry;
  zn_testing::TempDir files;
  std::string path = (files.path() / "fuzz.llx").string();
  InProcessDocument() {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CLASSES_ROOT, "Microsoft.XMLDOM\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::string clsid = com::FormatGuid(CLSID_DOMDocument);
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                  static_cast<DWORD>(clsid.size() + 1));
    RegCloseKey(key);
    auto factory = com::Make<com::ClassFactory<zn_xml::Document>>();
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_DOMDocument, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InProcessDocument dom;
  if (FILE* f = std::fopen(dom.path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    map_shortcut::Read(dom.path);
  }
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  map_shortcut::ParseNumber(text);
  return 0;
}
