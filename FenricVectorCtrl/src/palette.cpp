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

constexpr COLORREF Rgb(uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

Palette MakeDefaultPalette() {
  Palette p{};
  auto fill = [&p](int first, int last, COLORREF colour) {
    for (int i = first; i <= last; ++i) p[i] = colour;
  };
  const COLORREF primaries[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const COLORREF land[8] = {0xB4C0C0, 0xA5B6B8, 0x97ACB0, 0x88A2A8, 0x7A99A1, 0x6B8F99, 0x5D8591, 0x4F7C8A};
  for (int i = 0; i < 8; ++i) {
    p[i] = primaries[i];
    p[8 + i] = land[i];
  }
  p[16] = 0xD1834E;  // water
  // Base-data areas and lines the quoted values leave open: light land and
  // park tints, dark railways, white lanes.
  p[17] = Rgb(0xF0F0E8);
  p[18] = Rgb(0xB8E0B8);
  p[19] = Rgb(0xA8D8A0);
  fill(20, 24, 0x2DBE55);
  fill(25, 33, Rgb(0xD8E0C8));
  fill(34, 36, 0x010101);
  fill(37, 39, Rgb(0x404040));
  fill(40, 41, 0xD03470);
  p[42] = 0x1010EF;
  p[43] = 0x0E870E;
  p[44] = 0x088AF7;
  p[45] = Rgb(0xFFFFFF);
  p[46] = Rgb(0xF0F0F0);
  p[49] = 0x840000;  // label classes 47-52 are black otherwise
  // City data: a light background (71), the quoted tints, pale blocks and
  // buildings, water like the base data's, dark rail lines.
  p[71] = Rgb(0xF6F4EE);
  fill(72, 109, Rgb(0xEFEFEF));
  p[72] = 0x6ACBFF;
  p[73] = 0xFFAA8A;
  p[88] = 0xD6824A;
  fill(86, 87, Rgb(0xE0D8CC));
  fill(89, 92, Rgb(0xE0D8CC));
  fill(94, 96, Rgb(0xE0D8CC));
  p[93] = Rgb(0x909090);
  p[99] = Rgb(0x303030);
  p[100] = Rgb(0x505050);
  p[101] = 0xD1834E;
  for (int i = 0; i < 14; ++i) p[128 + i] = 0x111111 * static_cast<COLORREF>(i + 1);
  const COLORREF symbols[9] = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0x800000,
                               0x800000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  for (int i = 0; i < 9; ++i) p[192 + i] = symbols[i];
  return p;
}

// A decimal integer with an optional sign; the DOM's text has its
// surrounding white space trimmed already.
std::optional<int64_t> ParseId(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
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
    while (digits < 2 && i < text.size() && HexDigit(text[i]) >= 0) {
      field = field * 16 + static_cast<uint32_t>(HexDigit(text[i++]));
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  return fields[0] | (fields[1] << 8) | (fields[2] << 16);
}

std::optional<Bstr> ChildText(IXMLDOMNode* node, const char16_t* name) {
  com::ComPtr<IXMLDOMNode> child;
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

const Palette& DefaultPalette() {
  static const Palette palette = MakeDefaultPalette();
  return palette;
}

HRESULT ImportPaletteFile(const std::string& path, Palette* palette) {
  return com::Guarded([&]() -> HRESULT {
    com::ComPtr<IXMLDOMDocument> doc;
    if (FAILED(zn_xml::CreateDocument(&doc)) ||
        FAILED(doc->setLoadLimits(kPaletteFileBytes, kPaletteFileDepth, kPaletteFileAttributes))) {
      return E_FAIL;
    }
    const Bstr path_text = Bstr::FromUtf8(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(doc->load(zn_xml::PathVariant(path_text), &loaded)) || loaded != VARIANT_TRUE) return E_FAIL;
    com::ComPtr<IXMLDOMNodeList> colors;
    LONG count = 0;
    if (FAILED(doc->selectNodes(Bstr(u"/colors/color").Get(), colors.GetAddressOf())) || !colors ||
        FAILED(colors->get_length(&count))) {
      return E_FAIL;
    }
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
      char rgb[8];
      const COLORREF c = palette[i];
      std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      if (SUCCEEDED(hr)) hr = AppendTextElement(doc.Get(), color.Get(), u"rgb", rgb);
    }
    if (FAILED(hr)) return hr;
    const Bstr path_text = Bstr::FromUtf8(path);
    hr = doc->save(zn_xml::PathVariant(path_text));
    return hr == S_FALSE ? E_FAIL : hr;
  });
}

}  // namespace fenric_vector
