// Small helpers for driving the document object as the components do.
#pragma once

#include <xml/client.h>
#include <zn_testing/temp_root.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dom_test {

using automation::Bstr;

inline com::ComPtr<IXMLDOMDocument> NewDocument() {
  com::ComPtr<IXMLDOMDocument> doc;
  zn_xml::CreateDocument(&doc);
  return doc;
}

// A VARIANT holding a file name, as callers pass it to load and save.
class PathArg {
 public:
  // Holds the text in a member, so it outlives the VARIANT made from it; a temporary PathArg lasts
  // until the load or save call it is passed to has returned.
  explicit PathArg(const std::filesystem::path& path) : text_(Bstr::FromUtf8(path.string())) {}
  operator VARIANT() const { return zn_xml::PathVariant(text_); }

 private:
  Bstr text_;
};

inline bool Load(IXMLDOMDocument* doc, const std::filesystem::path& path) {
  // Starts out false and the HRESULT is dropped, so a load that fails without touching the flag
  // still reads as a failure.
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->load(PathArg(path), &ok);
  return ok == VARIANT_TRUE;
}

inline bool LoadXml(IXMLDOMDocument* doc, std::u16string_view xml) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(Bstr(xml).Get(), &ok);
  return ok == VARIANT_TRUE;
}

inline HRESULT Save(IXMLDOMDocument* doc, const std::filesystem::path& path) { return doc->save(PathArg(path)); }

// Drops the HRESULT; a path that matches nothing shows only as a null pointer, so callers that use
// the result directly need a path that exists.
inline com::ComPtr<IXMLDOMNode> Select(IXMLDOMNode* context, std::u16string_view path) {
  com::ComPtr<IXMLDOMNode> node;
  context->selectSingleNode(Bstr(path).Get(), node.ReleaseAndGetAddressOf());
  return node;
}

inline std::u16string Text(IXMLDOMNode* node) {
  Bstr text;
  node->get_text(text.ReleaseAndGetAddressOf());
  return std::u16string(text.View());
}

using zn_testing::ReadBytes;

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends and can
  // be loaded at once; earlier content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace dom_test
