#include "update_file.h"

#include <http_date.h>
#include <xml/client.h>

#include <automation/bstr.h>
#include <automation/safearray.h>
#include <kernel/codepage.h>

#include <cstring>
#include <string>

namespace cache_space {
namespace {

// The document has two levels and no attributes.
constexpr LONG kMaxDepth = 16;
constexpr LONG kMaxAttributes = 16;

// The body as the document loads bytes held in memory: a VARIANT owning an
// array of bytes.
class ByteArray {
 public:
  explicit ByteArray(std::string_view bytes) {
    VariantInit(&value_);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) return;
    void* data = nullptr;
    if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
      std::memcpy(data, bytes.data(), bytes.size());
      SafeArrayUnaccessData(array);
    }
    value_.vt = VT_ARRAY | VT_UI1;
    value_.parray = array;
  }
  ~ByteArray() { VariantClear(&value_); }
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

}  // namespace

std::optional<DATE> ReadReleaseDate(std::string_view body) {
  if (body.size() > kMaxUpdateFileBytes) return std::nullopt;
  com::ComPtr<IXMLDOMDocument> doc;
  if (FAILED(zn_xml::CreateDocument(&doc)) ||
      FAILED(doc->setLoadLimits(static_cast<LONG>(kMaxUpdateFileBytes), kMaxDepth, kMaxAttributes)))
    return std::nullopt;
  const ByteArray bytes(body);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (bytes.value().vt == VT_EMPTY || doc->load(bytes.value(), &loaded) != S_OK || loaded != VARIANT_TRUE)
    return std::nullopt;
  com::ComPtr<IXMLDOMNode> node;
  if (doc->selectSingleNode(automation::Bstr(u"MapDataInfo/Last-Modified").Get(), node.GetAddressOf()) != S_OK || !node)
    return std::nullopt;
  automation::Bstr text;
  if (FAILED(node->get_text(text.ReleaseAndGetAddressOf()))) return std::nullopt;
  // The date is ASCII; anything else in the text fails to read as one.
  const std::string date_text = kernel::Utf16ToUtf8Lossy(text.View());
  DATE date = 0;
  if (FindHttpDateField(reinterpret_cast<const BYTE*>(date_text.c_str()), date_text.size(), "", &date) != 0 ||
      date == 0)
    return std::nullopt;
  return date;
}

}  // namespace cache_space
