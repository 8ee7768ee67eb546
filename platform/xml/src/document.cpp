/*
 * Loads, builds and saves XML documents through libxml2 behind a COM interface. Each load turns
 * its source into bytes or UTF-8 text, parses it under limits_ and hands the result to Replace,
 * which sets tree_ and node_ together. The two must match: tree_ holds the document, node_ points
 * into it, and saving, finding the root and creating elements work on whatever tree is current.
 * setLoadLimits changes only the loads that come after it.
 */
#include "document.h"

#include "libxml_io.h"

#include <automation/bstr.h>
#include <automation/safearray.h>
#include <automation/variant.h>
#include <com/guarded.h>
#include <kernel/codepage.h>

#include <algorithm>

namespace zn_xml {
namespace {

// A file name given as a VARIANT: a string, possibly by reference.
HRESULT PathOf(const VARIANT& source, std::string* path) {
  VARIANT text;
  VariantInit(&text);
  // VariantCopyInd follows a reference and leaves a copy this function owns, so it is cleared on
  // both paths below, after the text has been converted.
  if (FAILED(VariantCopyInd(&text, &source))) return E_INVALIDARG;
  if (text.vt != VT_BSTR) {
    VariantClear(&text);
    return E_INVALIDARG;
  }
  *path = kernel::Utf16ToUtf8Lossy(automation::BstrView(text.bstrVal));
  VariantClear(&text);
  return path->empty() ? E_INVALIDARG : S_OK;
}

// The bytes of a document held in memory, given as a one-dimensional array
// of bytes; nullopt for any other VARIANT.
std::optional<std::string> BytesOf(const VARIANT& source) {
  SAFEARRAY* array = source.vt == (VT_ARRAY | VT_UI1) ? source.parray : nullptr;
  if (!array || SafeArrayGetDim(array) != 1) return std::nullopt;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return std::nullopt;
  // Widened before the subtraction, as bounds 0 and 2147483647 give 2147483648, which a LONG
  // cannot hold. An empty array has upper one below lower and gives 0.
  const auto size = static_cast<size_t>(int64_t{upper} - lower + 1);
  // Empty but not nullopt: load then parses no bytes instead of taking the array for a file name.
  if (size == 0) return std::string();
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return std::nullopt;
  std::string bytes(static_cast<const char*>(data), size);
  SafeArrayUnaccessData(array);
  return bytes;
}

}  // namespace

Document::Document() {
  std::shared_ptr<Tree> tree = Tree::Empty();
  Wrap(tree, reinterpret_cast<xmlNodePtr>(tree->doc()));
}

HRESULT Document::get_async(VARIANT_BOOL* is_async) {
  if (!is_async) return E_POINTER;
  *is_async = async_;
  return S_OK;
}

// Loading is always synchronous; the flag is kept for callers that read it.
HRESULT Document::put_async(VARIANT_BOOL is_async) {
  async_ = is_async ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Document::Replace(xmlDocPtr doc, VARIANT_BOOL* is_successful) {
  bool loaded = doc != nullptr;
  if (loaded) {
    DropWhiteSpaceText(doc);
    tree_ = std::make_shared<Tree>(doc);
  } else {
    tree_ = Tree::Empty();
  }
  // Must follow tree_, or node_ would still point into the document just replaced.
  node_ = reinterpret_cast<xmlNodePtr>(tree_->doc());
  *is_successful = loaded ? VARIANT_TRUE : VARIANT_FALSE;
  return loaded ? S_OK : S_FALSE;
}

HRESULT Document::load(VARIANT source, VARIANT_BOOL* is_successful) {
  if (!is_successful) return E_POINTER;
  *is_successful = VARIANT_FALSE;
  return com::Guarded([&] {
    if (std::optional<std::string> bytes = BytesOf(source))
      return Replace(ParseDocument(*bytes, false, limits_), is_successful);
    std::string path;
    HRESULT hr = PathOf(source, &path);
    // A source of the wrong kind returns here and keeps the current document; a file that cannot
    // be read or parsed empties it through Replace.
    if (FAILED(hr)) return hr;
    std::optional<std::string> bytes = ReadDocumentFile(path, limits_.max_bytes);
    return Replace(bytes ? ParseDocument(*bytes, false, limits_) : nullptr, is_successful);
  });
}

HRESULT Document::loadXML(BSTR xml, VARIANT_BOOL* is_successful) {
  if (!is_successful) return E_POINTER;
  *is_successful = VARIANT_FALSE;
  return com::Guarded([&] {
    std::optional<std::string> utf8 = ToXmlText(automation::BstrView(xml));
    return Replace(utf8 ? ParseDocument(*utf8, true, limits_) : nullptr, is_successful);
  });
}

HRESULT Document::save(VARIANT destination) {
  return com::Guarded([&] {
    std::string path;
    HRESULT hr = PathOf(destination, &path);
    if (FAILED(hr)) return hr;
    if (!xmlDocGetRootElement(tree_->doc())) return E_FAIL;  // not a well-formed document
    std::optional<std::string> bytes = SerializeDocument(tree_->doc());
    if (!bytes) return E_FAIL;
    return WriteFileAtomically(path, *bytes);
  });
}

HRESULT Document::setLoadLimits(LONG max_bytes, LONG max_depth, LONG max_attributes) {
  // Refused before the casts, since -1 as a size_t would become a huge number and be taken for the
  // built-in maximum.
  if (max_bytes < 0 || max_depth < 0 || max_attributes < 0) return E_INVALIDARG;
  // 0 keeps the limit any document has; no limit goes above it.
  const auto lower = [](auto given, auto built_in) {
    // For the depth, with a built-in 256: 0 gives 256, 16 gives 16 and 1000 gives 256.
    return given == 0 ? built_in : std::min<decltype(built_in)>(given, built_in);
  };
  limits_ = {lower(static_cast<size_t>(max_bytes), kDocumentLimits.max_bytes),
             lower(static_cast<int>(max_depth), kDocumentLimits.max_depth),
             lower(static_cast<int>(max_attributes), kDocumentLimits.max_attributes)};
  return S_OK;
}

HRESULT Document::get_documentElement(IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  xmlNodePtr root = xmlDocGetRootElement(tree_->doc());
  if (!root) return S_FALSE;
  return com::Guarded([&] { return WrapElement(tree_, root, element); });
}

HRESULT Document::createElement(BSTR tag_name, IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  return com::Guarded([&] {
    std::string name = kernel::Utf16ToUtf8Lossy(automation::BstrView(tag_name));
    if (!IsPlainName(name)) return E_INVALIDARG;
    xmlNodePtr node = xmlNewDocNode(tree_->doc(), nullptr, BAD_CAST name.c_str(), nullptr);
    if (!node) return E_OUTOFMEMORY;
    // The new node has no parent in the document, so the tree is told of it before the wrapper is
    // made.
    tree_->KeepDetached(node);
    return WrapElement(tree_, node, element);
  });
}

}  // namespace zn_xml
