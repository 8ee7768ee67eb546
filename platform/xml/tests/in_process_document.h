// For fuzz targets: the document class served from this process's own
// (instrumented) code rather than loaded from its component library, under
// "Microsoft.XMLDOM" in a private registry, with a temporary folder for the
// files the target writes.
#pragma once

#include "document.h"

#include <com/activation.h>
#include <com/class_factory.h>
#include <com/guid.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <string>

namespace zn_xml {

struct InProcessDocument {
  zn_testing::ScopedRegistryRoot registry;
  zn_testing::TempDir files;

  InProcessDocument() {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CLASSES_ROOT, "Microsoft.XMLDOM\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::string clsid = com::FormatGuid(CLSID_DOMDocument);
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                  static_cast<DWORD>(clsid.size() + 1));
    RegCloseKey(key);
    auto factory = com::Make<com::ClassFactory<Document>>();
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_DOMDocument, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  }
};

}  // namespace zn_xml
