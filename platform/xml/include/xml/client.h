// What every user of the document object does the same way: create it by its
// programmatic identifier with loading made synchronous, and pass file names
// to load and save.
#pragma once

#include <xml/xmldom.h>

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/activation.h>
#include <com/ptr.h>

namespace zn_xml {

inline HRESULT CreateDocument(com::ComPtr<IXMLDOMDocument>* doc) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(u"Microsoft.XMLDOM", &clsid);
  if (FAILED(hr)) return hr;
  hr = com::CreateInstance(clsid, doc, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  return (*doc)->put_async(VARIANT_FALSE);
}

// The limits of the small settings files (profiles, map shortcuts): they
// hold a few dozen short elements, no attributes and three levels.
inline constexpr LONG kSettingsFileBytes = 256 * 1024;
inline constexpr LONG kSettingsFileDepth = 16;
inline constexpr LONG kSettingsFileAttributes = 16;

// A document for a settings file: one beyond those limits does not load.
inline HRESULT CreateSettingsDocument(com::ComPtr<IXMLDOMDocument>* doc) {
  HRESULT hr = CreateDocument(doc);
  if (FAILED(hr)) return hr;
  return (*doc)->setLoadLimits(kSettingsFileBytes, kSettingsFileDepth, kSettingsFileAttributes);
}

// A file name as load and save take it; valid while `text` lives.
inline VARIANT PathVariant(const automation::Bstr& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text.Get();
  return v;
}

}  // namespace zn_xml
