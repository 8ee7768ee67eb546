/*
 * Reads and writes a 256-colour palette as XML through the DOM. Import selects the `color`
 * elements, parses the text of each one's `id` and `rgb`, and collects the colours in a local
 * palette that replaces the caller's only after the last element has passed. Export builds the
 * same tree from index 0 upward and saves it, carrying one HRESULT through the steps so that the
 * first failure ends the work.
 */
#include "palette.h"

#include <xml/client.h>

#include <automation/bstr.h>
#include <com/guarded.h>

#include <cstdio>
#include <optional>
#include <string_view>

namespace fenric_vector {

namespace {

using automation::Bstr;

// A decimal integer with an optional sign; the DOM's text has its
// surrounding white space trimmed already.
std::optional<int64_t> ParseId(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Refuses empty text and a lone sign.
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    // Checked at each digit so that a long number cannot overflow value. The limit is one above
    // INT32_MAX to let -2147483648 through; without the minus sign, 2147483648 is refused after
    // the loop.
    if (value > INT32_MAX + int64_t{1}) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > INT32_MAX) return std::nullopt;
  return value;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "#" and three fields of one or two hexadecimal digits each, as a scan of
// "#%02x%02x%02x" reads them; anything after the third field is ignored.
std::optional<COLORREF> ParseRgb(std::u16string_view text) {
  if (text.empty() || text[0] != u'#') return std::nullopt;
  size_t i = 1;
  uint32_t fields[3];
  for (uint32_t& field : fields) {
    int digits = 0;
    field = 0;
    // Each field takes up to two digits greedily: "#12345" reads as 12, 34, 5, while "#abc" reads
    // as ab, c and then fails for want of a third field.
    while (digits < 2 && i < text.size() && HexDigit(text[i]) >= 0) {
      field = field * 16 + static_cast<uint32_t>(HexDigit(text[i++]));
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  // COLORREF keeps red in the low byte: "#ff8000" becomes 0x0080FF.
  return fields[0] | (fields[1] << 8) | (fields[2] << 16);
}

std::optional<Bstr> ChildText(IXMLDOMNode* node, const char16_t* name) {
  com::ComPtr<IXMLDOMNode> child;
  // selectSingleNode answers S_FALSE, a success code, when no child matches, so only S_OK counts.
  if (node->selectSingleNode(Bstr(name).Get(), child.GetAddressOf()) != S_OK || !child) return std::nullopt;
  Bstr text;
  if (FAILED(child->get_text(text.ReleaseAndGetAddressOf()))) return std::nullopt;
  return text;
}

HRESULT AppendTextElement(IXMLDOMDocument* doc, IXMLDOMNode* parent, const char16_t* name, const std::string& text) {
  com::ComPtr<IXMLDOMElement> element;
  HRESULT hr = doc->createElement(Bstr(name).Get(), element.GetAddressOf());
  if (SUCCEEDED(hr)) hr = element->put_text(Bstr::FromUtf8(text).Get());
  com::ComPtr<IXMLDOMNode> appended;
  if (SUCCEEDED(hr)) hr = parent->appendChild(element.Get(), appended.GetAddressOf());
  return hr;
}

// A palette file is small: 256 entries of two short children.
constexpr LONG kPaletteFileBytes = 1024 * 1024;
constexpr LONG kPaletteFileDepth = 16;
constexpr LONG kPaletteFileAttributes = 16;

}  // namespace

HRESULT ImportPaletteFile(const std::string& path, Palette* palette) {
  return com::Guarded([&]() -> HRESULT {
    com::ComPtr<IXMLDOMDocument> doc;
    if (FAILED(zn_xml::CreateDocument(&doc)) ||
        FAILED(doc->setLoadLimits(kPaletteFileBytes, kPaletteFileDepth, kPaletteFileAttributes))) {
      return E_FAIL;
    }
    const Bstr path_text = Bstr::FromUtf8(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // A document that does not parse can give S_FALSE with loaded false, which FAILED alone would
    // let pass.
    if (FAILED(doc->load(zn_xml::PathVariant(path_text), &loaded)) || loaded != VARIANT_TRUE) return E_FAIL;
    com::ComPtr<IXMLDOMNodeList> colors;
    LONG count = 0;
    if (FAILED(doc->selectNodes(Bstr(u"/colors/color").Get(), colors.GetAddressOf())) || !colors ||
        FAILED(colors->get_length(&count))) {
      return E_FAIL;
    }
    // Starts with every entry 0, which is black; a document without matching elements therefore
    // gives an all-black palette and S_OK.
    Palette read{};
    for (LONG i = 0; i < count; ++i) {
      com::ComPtr<IXMLDOMNode> color;
      if (FAILED(colors->get_item(i, color.GetAddressOf())) || !color) return E_FAIL;
      const std::optional<Bstr> id_text = ChildText(color.Get(), u"id");
      const std::optional<Bstr> rgb_text = ChildText(color.Get(), u"rgb");
      if (!id_text || !rgb_text) return E_FAIL;
      const std::optional<int64_t> id = ParseId(id_text->View());
      const std::optional<COLORREF> rgb = ParseRgb(rgb_text->View());
      if (!id || !rgb) return E_FAIL;
      // An id outside the range is dropped only here, so its `rgb` must still be readable.
      if (*id >= 0 && *id < static_cast<int64_t>(read.size())) read[static_cast<size_t>(*id)] = *rgb;
    }
    *palette = read;
    return S_OK;
  });
}

HRESULT ExportPaletteFile(const std::string& path, const Palette& palette) {
  return com::Guarded([&]() -> HRESULT {
    com::ComPtr<IXMLDOMDocument> doc;
    HRESULT hr = zn_xml::CreateDocument(&doc);
    if (FAILED(hr)) return hr;
    com::ComPtr<IXMLDOMElement> colors;
    hr = doc->createElement(Bstr(u"colors").Get(), colors.GetAddressOf());
    if (FAILED(hr)) return hr;
    com::ComPtr<IXMLDOMNode> appended;
    hr = doc->appendChild(colors.Get(), appended.GetAddressOf());
    for (size_t i = 0; SUCCEEDED(hr) && i < palette.size(); ++i) {
      com::ComPtr<IXMLDOMElement> color;
      hr = doc->createElement(Bstr(u"color").Get(), color.GetAddressOf());
      com::ComPtr<IXMLDOMNode> added;
      if (SUCCEEDED(hr)) hr = colors->appendChild(color.Get(), added.GetAddressOf());
      if (SUCCEEDED(hr)) hr = AppendTextElement(doc.Get(), color.Get(), u"id", std::to_string(i));
      // Seven characters and the terminator fit exactly, since the masks below keep each field to
      // two digits.
      char rgb[8];
      const COLORREF c = palette[i];
      std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      if (SUCCEEDED(hr)) hr = AppendTextElement(doc.Get(), color.Get(), u"rgb", rgb);
    }
    if (FAILED(hr)) return hr;
    const Bstr path_text = Bstr::FromUtf8(path);
    hr = doc->save(zn_xml::PathVariant(path_text));
    // save can report S_FALSE, which a caller testing with FAILED would take for success.
    return hr == S_FALSE ? E_FAIL : hr;
  });
}

}  // namespace fenric_vector
